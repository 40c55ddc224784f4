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

# corvessa_reuse_framework_headers(<target> <provider>)
# <target> uses the framework headers <provider> precompiled rather than a copy
# of its own: each copy costs a parse of the framework's headers and some
# 300 MB. A precompiled header is only taken by a compile with the same code
# model, so <target> is compiled as position-independent code and with the
# visibility <provider> has (harmless in an executable); one that no longer
# fits fails the build through -Winvalid-pch with GCC and an error with clang.
function(corvessa_reuse_framework_headers target provider)
    if(NOT CORVESSA_PRECOMPILE_HEADERS)
        return()
    endif()
    get_target_property(provider_type ${provider} TYPE)
    get_target_property(provider_pic ${provider} POSITION_INDEPENDENT_CODE)
    if(provider_pic AND NOT provider_type STREQUAL "EXECUTABLE")
        # An executable is compiled -fPIE, a library -fPIC; the last one given wins.
        target_compile_options(${target} PRIVATE -fPIC)
    endif()
    foreach(property CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
        get_target_property(value ${provider} ${property})
        if(value)
            set_property(TARGET ${target} PROPERTY ${property} ${value})
        endif()
    endforeach()
    target_precompile_headers(${target} REUSE_FROM ${provider})
endfunction()

option(CORVESSA_UNITY_BUILD_TESTS "Compile the test sources in batches (faster from scratch, slower to rebuild one)" ON)
set(CORVESSA_UNITY_BATCH_SIZE 10 CACHE STRING "Test sources compiled together in one batch")

# corvessa_compile_in_batches(<target>)
# The sources of a test target are compiled a batch at a time: a test file
# costs little next to loading the framework's precompiled headers and
# GoogleTest's, which a batch pays once. The files of a batch share one
# anonymous namespace and see each other's using-directives: a test file whose
# file-scope names would meet another's keeps them in a namespace named after
# the file. -DCORVESSA_UNITY_BUILD_TESTS=OFF compiles each file alone, the
# quicker loop while editing one test file.
function(corvessa_compile_in_batches target)
    if(NOT CORVESSA_UNITY_BUILD_TESTS)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVESSA_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC takes a batched file for a header and warns that its classes have
        # members of its own anonymous types, which within one file is sound.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
