// corvessa-host: loads a VST3 module as a host does and inspects it, renders
// it to a WAV file, saves and loads its state, or pictures its editor.

#include "EditorCpu.h"
#include "EditorSnapshot.h"
#include "HostSession.h"
#include "WavAndMidi.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>

namespace
{
using namespace corvessa::host;

constexpr int exitOk = 0;
// Exit statuses are returned by main and by each run function, mostly through fail. A module, file
// or render failure gives 1, while anything wrong on the command line gives 2. Bad --set ids or
// texts also count as usage errors.
constexpr int exitFailure = 1; // the module, a file or the render failed
constexpr int exitUsage = 2;   // the command line is wrong

// Printed to stderr when no arguments are given and after an unknown command, and to stdout for
// help, which alone exits 0.
const char* const usageText = "usage: corvessa-host <command> <module.vst3> [options]\n"
                              "\n"
                              "commands:\n"
                              "  info <vst3>\n"
                              "      name, vendor, category, version, buses and the automatable parameters\n"
                              "  render <vst3> --out file.wav [options]\n"
                              "      --midi file.mid | --notes 60,64,67   what to play (default: nothing)\n"
                              "      --velocity 1..127                    velocity of --notes (default 100)\n"
                              "      --note-start s                       when --notes start (default 0)\n"
                              "      --note-length s                      how long --notes are held (default 1)\n"
                              "      --length s                           length of the render (default 4)\n"
                              "      --rate Hz                            sample rate (default 48000)\n"
                              "      --block N                            block size, 1..65536 (default 512)\n"
                              "      --channels 1|2                       mono or stereo output (default 2)\n"
                              "      --state-in blob                      load a saved state first\n"
                              "      --set id=value                       set a parameter from text (repeatable);\n"
                              "                                           id is the identifier, the host id, the\n"
                              "                                           name or #index\n"
                              "      --bypass                             render with the host's bypass on\n"
                              "      writes 32-bit float WAV and prints peak and RMS per channel\n"
                              "  save-state <vst3> --out blob [--set id=value ...]\n"
                              "      writes the instance's state as a host stores it\n"
                              "  load-state <vst3> <blob>\n"
                              "      loads a saved state and prints the parameters it changed\n"
                              "  snapshot <vst3> --out-dir DIR [--size WxH]\n"
                              "      opens the editor in a window on the X display (run under xvfb-run -a),\n"
                              "      switches through its pages and writes one PNG per page at the default\n"
                              "      size 1180x772 and at WxH (default 885x579), plus the About panel\n"
                              "  editor-cpu <vst3> [--seconds s] [--size WxH] [--notes 48,55,60] [--pages main,fx]\n"
                              "      opens the editor in a window on the X display with a chord sounding,\n"
                              "      shows every page (or those named) for s seconds (default 4) at WxH\n"
                              "      (default 1180x772) and prints each page's share of a core, the audio\n"
                              "      thread left out\n"
                              "\n"
                              "exit status: 0 success, 1 the module, a file or the render failed, 2 bad arguments\n";

// Filled by parseCommandLine. Option names are checked against each command only later, by
// checkOnlyOptions in the run functions.
struct CommandLine
{
    juce::String command;
    juce::StringArray positional;
    // Each value-taking option at most once, mapped to its single value. The parser rejects a
    // second occurrence, while --set is kept apart in sets so it can repeat.
    std::map<juce::String, juce::String> options;
    juce::StringArray sets;
    bool bypass = false;
};

// Writes the prefixed message to stderr and hands the status back, so a caller can write return
// fail (...) in one step.
int fail (int status, const juce::String& message)
{
    std::cerr << "corvessa-host: " << message << std::endl;
    return status;
}

// Any argument naming a value option consumes the next argument as its value, even one starting
// with "-". For example "--out --bypass" stores "--bypass" as the output file and does not set
// bypass.
bool parseCommandLine (const juce::StringArray& args, CommandLine& result, juce::String& error)
{
    static const juce::StringArray valueOptions{"--midi",   "--notes",   "--velocity", "--note-start", "--note-length",
                                                "--length", "--rate",    "--block",    "--channels",   "--state-in",
                                                "--out",    "--out-dir", "--size",     "--seconds",    "--pages"};
    // main checks that args is not empty before calling, so args[0] exists and is taken as the
    // command whatever it looks like.
    result.command = args[0];

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg == "--bypass")
        {
            result.bypass = true;
        }
        else if (arg == "--set" || valueOptions.contains (arg))
        {
            // A value option given as the last argument has nothing to consume, so parsing fails
            // here rather than reading past the end.
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }

            const auto value = args[++i];

            if (arg == "--set")
                result.sets.add (value);
            else if (result.options.count (arg) != 0)
            {
                error = arg + " given twice";
                return false;
            }
            else
                result.options[arg] = value;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            error = "unknown option " + arg;
            return false;
        }
        else
        {
            result.positional.add (arg);
        }
    }

    return true;
}

// Accepts only a whole trimmed string that strtod consumes completely and that is finite. "4" and
// " 4.5 " pass; "4s", an empty string, and inf or nan spellings fail.
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    char* end = nullptr;
    value = std::strtod (trimmed.toRawUTF8(), &end);
    return end != nullptr && *end == '\0' && std::isfinite (value);
}

// Reads an optional numeric option within [lo, hi]; false with a reason when it is not such a number.
bool numberOption (const CommandLine& cl, const juce::String& name, double lo, double hi, double& value,
                   juce::String& error)
{
    // An absent option is not an error and leaves value as the caller set it, which is how the
    // defaults in RenderSettings and the run functions survive.
    const auto it = cl.options.find (name);

    if (it == cl.options.end())
        return true;

    // Bounds are inclusive: --channels 2 passes the range 1..2, 0 does not.
    if (!parseNumber (it->second, value) || value < lo || value > hi)
    {
        error = name + " wants a number from " + juce::String (lo) + " to " + juce::String (hi) + ", not " +
                it->second.quoted();
        return false;
    }

    return true;
}

bool integerOption (const CommandLine& cl, const juce::String& name, int lo, int hi, int& value, juce::String& error)
{
    // Starting from the caller's current value means that when the option is absent, numberOption
    // leaves the default untouched and the floor check below passes on it.
    double number = value;

    if (!numberOption (cl, name, lo, hi, number, error))
        return false;

    // 2.0 passes as a whole number, 2.5 is rejected. The option must exist here, because an absent
    // one keeps an integral default, so options.at cannot throw.
    if (number != std::floor (number))
    {
        error = name + " wants a whole number, not " + cl.options.at (name).quoted();
        return false;
    }

    // numberOption has already held the number inside [lo, hi], both ints, so the cast keeps it
    // within that range.
    value = (int) number;
    return true;
}

// The parser accepts every known option for every command, so each run function lists its own
// options here. --set and --bypass live outside options and are checked by the two flags instead.
bool checkOnlyOptions (const CommandLine& cl, const juce::StringArray& allowed, bool allowSets, bool allowBypass,
                       juce::String& error)
{
    for (auto& [name, value] : cl.options)
    {
        juce::ignoreUnused (value);

        if (!allowed.contains (name))
        {
            error = name + " does not apply to " + cl.command;
            return false;
        }
    }

    if (!allowSets && !cl.sets.isEmpty())
    {
        error = "--set does not apply to " + cl.command;
        return false;
    }

    if (!allowBypass && cl.bypass)
    {
        error = "--bypass does not apply to " + cl.command;
        return false;
    }

    return true;
}

bool checkSets (const CommandLine& cl, juce::String& error)
{
    for (auto& set : cl.sets)
    {
        // Checks only the form, before any module is loaded. "=5" and "5" are rejected, while
        // "cutoff=" passes and hands empty text to the module.
        if (!set.containsChar ('=') || set.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
        {
            error = "--set wants id=value, not " + set.quoted();
            return false;
        }
    }

    return true;
}

// Sets are applied in command-line order, so a later --set of the same parameter wins. The first
// one the session rejects stops the loop with the session's error.
bool applySets (HostSession& session, const CommandLine& cl, juce::String& error)
{
    for (auto& set : cl.sets)
    {
        // Splits at the first '=', so the value may hold more: "name=a=b" gives key "name" and
        // text "a=b".
        const auto key = set.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = set.fromFirstOccurrenceOf ("=", false, false).trim();

        if (!session.setParameterFromText (key, text, error))
            return false;
    }

    return true;
}

// A relative path is resolved against the current directory. getChildFile returns an absolute path
// unchanged.
bool loadModule (HostSession& session, const juce::String& path, juce::String& error)
{
    return session.load (juce::File::getCurrentWorkingDirectory().getChildFile (path), error);
}

juce::File fileArgument (const juce::String& path)
{
    // Same resolution as loadModule, used for every file and folder option and for the state file
    // argument.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

//==============================================================================
int runInfo (const CommandLine& cl)
{
    juce::String error;

    // When the positional count is wrong, checkOnlyOptions never runs and error stays empty, so
    // the fallback message is used. Otherwise the option error is shown.
    if (cl.positional.size() != 1 || !checkOnlyOptions (cl, {}, false, false, error))
        return fail (exitUsage, error.isNotEmpty() ? error : "info wants exactly one module path");

    HostSession session;

    if (!loadModule (session, cl.positional[0], error))
        return fail (exitFailure, error);

    const auto& d = session.getDescription();
    std::cout << "name: " << d.name << "\n"
              << "vendor: " << d.manufacturerName << "\n"
              << "category: " << d.category << (d.isInstrument ? " (instrument)" : " (effect)") << "\n"
              << "version: " << d.version << "\n";

    // Input buses are listed first, then output buses. A side with no buses prints "none" instead
    // of rows.
    for (const bool isInput : {true, false})
    {
        const auto buses = session.getBuses (isInput);
        const juce::String kind = isInput ? "input" : "output";

        if (buses.empty())
            std::cout << kind << " buses: none\n";

        for (size_t i = 0; i < buses.size(); ++i)
        {
            const auto& b = buses[i];
            std::cout << kind << " bus " << i << " " << b.name.quoted() << ": " << b.numChannels << " channels"
                      << (b.enabled ? "" : " (disabled)") << ", mono " << (b.acceptsMono ? "yes" : "no") << ", stereo "
                      << (b.acceptsStereo ? "yes" : "no") << "\n";
        }
    }

    const auto automatable = session.getAutomatableParameters();
    std::cout << "automatable parameters: " << automatable.size() << "\n";

    for (const auto& p : automatable)
        std::cout << "  " << juce::String (p.index).paddedLeft (' ', 4) << "  " << p.id.paddedRight (' ', 11) << "  "
                  << p.name.paddedRight (' ', 32) << "  " << p.defaultText
                  << (p.label.isNotEmpty() ? " " + p.label : juce::String()) << "\n";

    const auto all = session.getParameters();

    for (const auto& p : all)
        if (p.bypass)
            std::cout << "host bypass: #" << p.index << " id " << p.id << " " << p.name.quoted() << "\n";

    // Counts what neither list above showed. For example, 40 parameters with 37 automatable and a
    // bypass parameter leave 2.
    std::cout << "other parameters (not automatable): "
              << (int) all.size() - (int) automatable.size() - (session.getBypassParameter() != nullptr ? 1 : 0)
              << std::endl;
    return exitOk;
}

int runRender (const CommandLine& cl)
{
    juce::String error;
    RenderSettings settings;
    // Defaults match the usage text and are overwritten by numberOption only when the option is
    // present.
    double velocity = 100, noteStart = 0, noteLength = 1;
    int channels = 2;

    const juce::StringArray allowed{"--midi", "--notes", "--velocity", "--note-start", "--note-length", "--length",
                                    "--rate", "--block", "--channels", "--state-in",   "--out"};

    if (cl.positional.size() != 1)
        return fail (exitUsage, "render wants exactly one module path");

    // Every argument is validated before the module is loaded, so a bad value fails fast. The ||
    // chain stops at the first failing check, whose message is the one reported.
    if (!checkOnlyOptions (cl, allowed, true, true, error) || !checkSets (cl, error) ||
        !numberOption (cl, "--length", 0.0, 3600.0, settings.lengthSeconds, error) ||
        !numberOption (cl, "--rate", 1000.0, 768000.0, settings.sampleRate, error) ||
        !integerOption (cl, "--block", 1, 65536, settings.blockSize, error) ||
        !integerOption (cl, "--channels", 1, 2, channels, error) ||
        !numberOption (cl, "--velocity", 1.0, 127.0, velocity, error) ||
        !numberOption (cl, "--note-start", 0.0, 3600.0, noteStart, error) ||
        !numberOption (cl, "--note-length", 0.0, 3600.0, noteLength, error))
        return fail (exitUsage, error);

    if (cl.options.count ("--out") == 0)
        return fail (exitUsage, "render wants --out file.wav");

    if (cl.options.count ("--midi") != 0 && cl.options.count ("--notes") != 0)
        return fail (exitUsage, "give either --midi or --notes, not both");

    if (cl.options.count ("--notes") != 0)
    {
        std::vector<int> keys;

        if (!parseKeyList (cl.options.at ("--notes"), keys))
            return fail (exitUsage, "--notes wants MIDI keys 0..127 separated by commas, not " +
                                        cl.options.at ("--notes").quoted());

        // Velocity may be fractional on the command line and is rounded to a key velocity: 99.6
        // becomes 100.
        settings.midi = makeChordSequence (keys, (int) std::lround (velocity), noteStart, noteLength);
    }

    if (cl.options.count ("--midi") != 0 &&
        !readMidiFileSeconds (fileArgument (cl.options.at ("--midi")), settings.midi, error))
        return fail (exitFailure, error);

    juce::MemoryBlock state;

    // The state file is read before the module is loaded, so a missing file fails without the cost
    // of a load.
    if (cl.options.count ("--state-in") != 0 && !fileArgument (cl.options.at ("--state-in")).loadFileAsData (state))
        return fail (exitFailure, "cannot read state file " + cl.options.at ("--state-in"));

    settings.numChannels = channels;
    settings.bypassed = cl.bypass;

    HostSession session;

    if (!loadModule (session, cl.positional[0], error))
        return fail (exitFailure, error);

    // The saved state goes in first and the --set values after it, so sets override what the state
    // held.
    if (cl.options.count ("--state-in") != 0 && !session.setState (state, error))
        return fail (exitFailure, cl.options.at ("--state-in") + ": " + error);

    if (!applySets (session, cl, error))
        return fail (exitUsage, error);

    juce::AudioBuffer<float> audio;

    if (!render (session, settings, audio, error))
        return fail (exitFailure, error);

    const auto outFile = fileArgument (cl.options.at ("--out"));

    if (!writeFloatWav (outFile, audio, settings.sampleRate, error))
        return fail (exitFailure, error);

    std::cout << "rendered " << juce::String (settings.lengthSeconds, 3) << " s at " << settings.sampleRate
              << " Hz, block " << settings.blockSize << ", " << audio.getNumChannels() << " channel(s), "
              << settings.midi.getNumEvents() << " MIDI event(s) -> " << outFile.getFullPathName() << "\n";

    // Becomes false if any channel holds a non-finite sample. Every channel is still printed, so
    // the bad one can be seen.
    bool allFinite = true;
    const auto levels = measureChannels (audio);

    for (size_t ch = 0; ch < levels.size(); ++ch)
    {
        const auto& level = levels[ch];
        allFinite = allFinite && level.allFinite();
        std::cout << "channel " << ch + 1 << ": peak " << juce::String (level.peak, 6) << ", rms "
                  << juce::String (level.rms, 6) << ", non-finite samples " << level.nonFiniteSamples << "\n";
    }

    std::cout << "all samples finite: " << (allFinite ? "yes" : "no") << std::endl;

    // The file is kept for a look, but a render with non-finite samples failed.
    return allFinite ? exitOk : fail (exitFailure, "the render holds non-finite samples");
}

int runSaveState (const CommandLine& cl)
{
    juce::String error;

    if (cl.positional.size() != 1)
        return fail (exitUsage, "save-state wants exactly one module path");

    // save-state takes --set but not --bypass, because bypass only affects processing and not the
    // stored state.
    if (!checkOnlyOptions (cl, {"--out"}, true, false, error) || !checkSets (cl, error))
        return fail (exitUsage, error);

    if (cl.options.count ("--out") == 0)
        return fail (exitUsage, "save-state wants --out blob");

    HostSession session;

    if (!loadModule (session, cl.positional[0], error))
        return fail (exitFailure, error);

    // Sets are applied before the state is taken, so the written blob includes them.
    if (!applySets (session, cl, error))
        return fail (exitUsage, error);

    const auto state = session.getState();
    const auto outFile = fileArgument (cl.options.at ("--out"));

    if (!outFile.replaceWithData (state.getData(), state.getSize()))
        return fail (exitFailure, "cannot write " + outFile.getFullPathName());

    std::cout << "saved " << (int) state.getSize() << " bytes of state -> " << outFile.getFullPathName() << std::endl;
    return exitOk;
}

int runLoadState (const CommandLine& cl)
{
    juce::String error;

    // The same fallback as in runInfo: a wrong argument count leaves error empty.
    if (cl.positional.size() != 2 || !checkOnlyOptions (cl, {}, false, false, error))
        return fail (exitUsage, error.isNotEmpty() ? error : "load-state wants a module path and a state file");

    juce::MemoryBlock state;

    if (!fileArgument (cl.positional[1]).loadFileAsData (state))
        return fail (exitFailure, "cannot read state file " + cl.positional[1]);

    HostSession session;

    if (!loadModule (session, cl.positional[0], error))
        return fail (exitFailure, error);

    if (!session.setState (state, error))
        return fail (exitFailure, cl.positional[1] + ": " + error);

    std::cout << "loaded " << (int) state.getSize() << " bytes of state\n";
    int changed = 0;

    // Each summary's index addresses the instance's parameter array. Only automatable parameters
    // whose normalised value differs exactly from their normalised default are counted and
    // printed.
    for (const auto& p : session.getParameters())
    {
        auto* parameter = session.getInstance()->getParameters()[p.index];

        if (p.automatable && parameter->getValue() != p.defaultValue)
        {
            ++changed;
            std::cout << "  #" << p.index << " " << p.name << " = " << parameter->getCurrentValueAsText()
                      << (p.label.isNotEmpty() ? " " + p.label : juce::String()) << " (default " << p.defaultText
                      << ")\n";
        }
    }

    std::cout << changed << " automatable parameter(s) differ from their defaults" << std::endl;
    return exitOk;
}
// Splits at the first 'x', matched case-insensitively, so "885X579" works too. Without an 'x' the
// height is empty and parsing fails. The five-digit limit keeps getIntValue small before the
// 100..8000 range check; size is written even when that check fails.
bool parseSize (const juce::String& text, juce::Point<int>& size)
{
    const auto width = text.upToFirstOccurrenceOf ("x", false, true).trim();
    const auto height = text.fromFirstOccurrenceOf ("x", false, true).trim();

    if (!width.containsOnly ("0123456789") || !height.containsOnly ("0123456789") || width.isEmpty() ||
        height.isEmpty() || width.length() > 5 || height.length() > 5)
        return false;

    size = {width.getIntValue(), height.getIntValue()};
    return size.x >= 100 && size.y >= 100 && size.x <= 8000 && size.y <= 8000;
}

// Text renders the same on every machine when the module sees only the DejaVu
// fonts (its default sans-serif is then DejaVu Sans).
void useDejaVuFonts()
{
    // Only set when the folder exists; otherwise fonts are left to the system. It must run before
    // the module is loaded, as both callers do.
    const juce::File dejaVu ("/usr/share/fonts/truetype/dejavu");

    if (dejaVu.isDirectory())
        setenv ("JUCE_FONT_PATH", dejaVu.getFullPathName().toRawUTF8(), 1);
}

int runSnapshot (const CommandLine& cl)
{
    juce::String error;

    if (cl.positional.size() != 1)
        return fail (exitUsage, "snapshot wants exactly one module path");

    if (!checkOnlyOptions (cl, {"--out-dir", "--size"}, false, false, error))
        return fail (exitUsage, error);

    if (cl.options.count ("--out-dir") == 0)
        return fail (exitUsage, "snapshot wants --out-dir DIR");

    // The default size is always pictured. A second size is added only when it differs, so --size
    // 1180x772 yields one set of pictures.
    const juce::Point<int> defaultSize (1180, 772);
    juce::Point<int> otherSize (885, 579);

    if (cl.options.count ("--size") != 0 && !parseSize (cl.options.at ("--size"), otherSize))
        return fail (exitUsage, "--size wants WIDTHxHEIGHT, each 100..8000, not " + cl.options.at ("--size").quoted());

    EditorSnapshotSettings settings;
    settings.outputFolder = fileArgument (cl.options.at ("--out-dir"));
    settings.sizes.push_back (defaultSize);

    if (otherSize != defaultSize)
        settings.sizes.push_back (otherSize);

    useDejaVuFonts();

    HostSession session;

    if (!loadModule (session, cl.positional[0], error))
        return fail (exitFailure, error);

    std::vector<EditorSnapshot> snapshots;
    const bool ok = snapshotEditor (session, settings, snapshots, error);
    int blank = 0;

    // Shots are listed before ok is checked, so pictures written before a failure are still
    // reported.
    for (const auto& shot : snapshots)
    {
        blank += shot.blank ? 1 : 0;
        std::cout << shot.page.paddedRight (' ', 8) << " " << shot.width << "x" << shot.height << " -> "
                  << shot.file.getFullPathName() << (shot.blank ? "  (BLANK)" : "") << "\n";
    }

    if (!ok)
        return fail (exitFailure, error);

    std::cout << snapshots.size() << " picture(s) written" << std::endl;

    // A blank picture fails the run, but only after every picture has been written and listed.
    if (blank > 0)
        return fail (exitFailure, juce::String (blank) + " picture(s) show a blank window");

    return exitOk;
}
int runEditorCpu (const CommandLine& cl)
{
    juce::String error;
    EditorCpuSettings settings;

    if (cl.positional.size() != 1)
        return fail (exitUsage, "editor-cpu wants exactly one module path");

    // secondsPerPage keeps its EditorCpuSettings default unless --seconds gives a value from 0.1
    // to 600.
    if (!checkOnlyOptions (cl, {"--seconds", "--size", "--notes", "--pages"}, false, false, error) ||
        !numberOption (cl, "--seconds", 0.1, 600.0, settings.secondsPerPage, error))
        return fail (exitUsage, error);

    if (cl.options.count ("--size") != 0 && !parseSize (cl.options.at ("--size"), settings.size))
        return fail (exitUsage, "--size wants WIDTHxHEIGHT, each 100..8000, not " + cl.options.at ("--size").quoted());

    if (cl.options.count ("--notes") != 0 && !parseKeyList (cl.options.at ("--notes"), settings.keys))
        return fail (exitUsage,
                     "--notes wants MIDI keys 0..127 separated by commas, not " + cl.options.at ("--notes").quoted());

    if (cl.options.count ("--pages") != 0)
    {
        // Page names are split at commas with no quoting and trimmed. Every one must appear in
        // getEditorPageNames, or the run stops before loading the module.
        settings.pages = juce::StringArray::fromTokens (cl.options.at ("--pages"), ",", "");
        settings.pages.trim();

        for (const auto& page : settings.pages)
            if (!getEditorPageNames().contains (page))
                return fail (exitUsage, "--pages wants page names from " + getEditorPageNames().joinIntoString (",") +
                                            ", not " + page.quoted());
    }

    useDejaVuFonts();

    HostSession session;

    if (!loadModule (session, cl.positional[0], error))
        return fail (exitFailure, error);

    std::vector<EditorCpuRow> rows;
    juce::Point<int> size;

    if (!measureEditorCpu (session, settings, rows, size, error))
        return fail (exitFailure, error);

    // Turns a share of one core into a percentage with one decimal, padded to seven columns: 0.123
    // prints as "   12.3".
    const auto percent = [] (double share) { return juce::String (100.0 * share, 1).paddedLeft (' ', 7); };

    std::cout << "editor " << size.x << "x" << size.y << ", chord of " << settings.keys.size() << " notes, "
              << juce::String (settings.secondsPerPage, 1) << " s per page; % of one core\n"
              << "editor: the message thread (painting, timers, events); others: the process's other\n"
              << "threads but the audio thread (the framework's timer threads, host and module)\n"
              << "page     editor others  audio\n";

    // The "others" column is derived as row.editor minus row.messageThread. For example, 0.30 and
    // 0.18 print 30.0 total with 18.0 editor and 12.0 others.
    for (const auto& row : rows)
        std::cout << row.page.paddedRight (' ', 8) << percent (row.messageThread)
                  << percent (row.editor - row.messageThread) << percent (row.audio) << "\n";

    std::cout << std::flush;
    return exitOk;
}
} // namespace

int main (int argc, char* argv[])
{
    // argv[0], the program path, is skipped, so args[0] is the command.
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
    {
        std::cerr << usageText;
        return exitUsage;
    }

    // Help is recognised only as the first argument. After a command, "--help" is an unknown
    // option.
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h")
    {
        std::cout << usageText;
        return exitOk;
    }

    CommandLine cl;
    juce::String error;

    if (!parseCommandLine (args, cl, error))
        return fail (exitUsage, error);

    // Created only after parsing succeeds, so usage errors exit without starting the framework. It
    // then lives until main returns, covering every HostSession as that class requires.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (cl.command == "info")
        return runInfo (cl);
    if (cl.command == "render")
        return runRender (cl);
    if (cl.command == "save-state")
        return runSaveState (cl);
    if (cl.command == "load-state")
        return runLoadState (cl);
    if (cl.command == "snapshot")
        return runSnapshot (cl);
    if (cl.command == "editor-cpu")
        return runEditorCpu (cl);

    // An unknown command is found only after the options parsed, so an option error is reported
    // first.
    std::cerr << "corvessa-host: unknown command " << cl.command.quoted() << "\n\n" << usageText;
    return exitUsage;
}
