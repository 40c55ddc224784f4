# The framework's modules as static libraries, compiled once per build folder
# and linked by everything that uses them, and the flags of our own sources.

# corvessa_add_framework_library(<name> MODULES <juce modules...> DEFINITIONS <module settings...>)
# The modules are compiled into <name> with the given settings. Whatever links
# <name> sees the same settings and the modules' headers as system headers, so
# the framework's warnings stay out of our builds.
function(corvessa_add_framework_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags)
    # The image codecs the graphics module calls come from the system: they
    # follow the library on every link line.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${name} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    target_compile_definitions(${name}
        PUBLIC ${ARG_DEFINITIONS}
        INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# The plug-in's settings: the shared code, the tests, the benchmark and the
# fuzz targets link these.
corvessa_add_framework_library(corvessa_juce
    MODULES
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_basics
        juce::juce_gui_extra
    DEFINITIONS
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Our own sources: the framework's recommended warnings, and with
# CORVESSA_WARNINGS_AS_ERRORS any warning fails the build.
add_library(corvessa_own_code_flags INTERFACE)
target_compile_options(corvessa_own_code_flags INTERFACE
    -Wall -Wextra $<$<BOOL:${CORVESSA_WARNINGS_AS_ERRORS}>:-Werror>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_libraries(corvessa_own_code_flags INTERFACE juce::juce_recommended_warning_flags)
endif()

# The plug-in client's helper source that juce_add_plugin compiles into the
# shared code is the framework's, not ours: it is held to no warning flags.
function(corvessa_framework_source_in_own_target target)
    get_target_property(modules_dir juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set_source_files_properties(
        "${modules_dir}/juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp"
        TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "-w" SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Every own source includes the framework's headers: they are parsed once per
# target instead of once per source (a target of one source gains nothing).
# Without headers named, those the plug-in's sources use.
function(corvessa_precompile_framework_headers target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources source_count)
    if(source_count LESS 2)
        return()
    endif()
    set(headers ${ARGN})
    if(NOT headers)
        set(headers <juce_audio_processors/juce_audio_processors.h> <juce_dsp/juce_dsp.h>)
    endif()
    if(CORVESSA_PRECOMPILE_HEADERS)
        target_precompile_headers(${target} PRIVATE ${headers})
    endif()
endfunction()
