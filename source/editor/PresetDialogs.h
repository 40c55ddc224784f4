#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CorvessaAudioProcessor;

namespace corvessa
{

//==============================================================================
// File names for the save dialog. A preset name is free text (generated,
// typed, or read from someone else's file), so it is never used as a path.

// The file name (without extension) a preset name suggests: the name without
// path separators, control characters, the characters some file system
// refuses (< > : " / \ | ? *) or leading dots (a hidden file would vanish from
// the user's view), at most 128 characters and short enough for the whole file
// name to fit 255 bytes; the default preset name when nothing is left.
juce::String makePresetFileStem (const juce::String& presetName);

// The save dialog's starting file: `folder` / stem + ".kvpreset". Always a
// direct child of `folder`.
juce::File suggestPresetSaveFile (const juce::File& folder, const juce::String& presetName);

// What a save writes for the file chosen in the dialog: the file with the
// preset extension (kept in any letter case, otherwise replaced or added),
// and the preset name taken from that file's name.
struct PresetSaveTarget
{
    juce::File file;
    juce::String name;
};
PresetSaveTarget resolvePresetSaveTarget (const juce::File& chosen);

// Whether writing `target` for the dialog's choice `chosen` must first ask the
// user: it replaces an existing file that the dialog did not ask about
// (another extension was chosen, or the dialog never asks).
bool needsReplaceConsent (const juce::File& chosen, const juce::File& target, bool dialogAsksBeforeReplacing);

//==============================================================================
// The save and load dialogs of the preset bar and the Presets page. A new
// dialog replaces the one in flight; a dialog that finishes after its owner
// is gone does nothing. The result handlers are public so that a test can
// hand them a chosen file without driving a dialog.
class PresetDialogs
{
public:
    explicit PresetDialogs (CorvessaAudioProcessor& processor);
    ~PresetDialogs();

    // Called after a save or a load installed a preset.
    std::function<void()> onPresetInstalled;

    // Asks whether `file` may be replaced and calls `answer` with the choice,
    // now or later. By default an asynchronous alert window.
    using ReplaceQuestion = std::function<void (const juce::File& file, std::function<void (bool replace)> answer)>;
    ReplaceQuestion askToReplace;

    // The dialogs point at the user preset folder but do not create it.
    juce::File getSuggestedSaveFile() const;

    void openSaveDialog();
    void openLoadDialog();

    enum class Result
    {
        cancelled, // the dialog returned no file
        installed, // the preset was written (or read) and installed
        failed,    // the processor could not write or read the file
        declined,  // the user kept the existing file
        asked      // waiting for the user's answer about replacing a file
    };

    Result handleSaveResult (const juce::File& chosen);
    Result handleLoadResult (const juce::File& chosen);

    // Save dialogs ask before replacing the file chosen in them; the one
    // system dialog that ignores the request is caught by the handler.
    static constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode |
                                           juce::FileBrowserComponent::canSelectFiles |
                                           juce::FileBrowserComponent::warnAboutOverwriting;
    static constexpr int loadDialogFlags =
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // False where a system save dialog may hand back an existing file without
    // asking (one of the Linux desktop dialogs does).
    static bool dialogAsksBeforeReplacing() noexcept;

    bool isDialogOpen() const noexcept { return fileChooser != nullptr; }

private:
    Result writePreset (const PresetSaveTarget& target);
    void launch (const juce::String& title, const juce::File& start, int flags, bool saving);
    static void askWithAlertWindow (const juce::File& file, std::function<void (bool)> answer);

    CorvessaAudioProcessor& processor;
    std::shared_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetDialogs)
    JUCE_DECLARE_NON_COPYABLE (PresetDialogs)
};

} // namespace corvessa
