#include "editor/PresetDialogs.h"

#include "presets/PresetFolder.h"
#include "processor/PluginProcessor.h"

#include <optional>

namespace corvessa
{

namespace
{
constexpr const char* defaultPresetFileStem = "Corvessa - Deep Evolving Synth Preset";
} // namespace

juce::String makePresetFileStem (const juce::String& presetName)
{
    // Left out: control characters, the path separators and the characters one
    // of the file systems refuses in a name. Everything else a name may hold
    // (commas, '#', '@', ...) stays, so that the saved preset keeps its name.
    const juce::String refused ("<>:\"/\\|?*");
    juce::String kept;

    for (auto c : presetName)
        if (c >= 0x20 && c != 0x7f && !refused.containsChar (c))
            kept << juce::String::charToString (c);

    auto stem = kept.trim().trimCharactersAtStart (".").trim();

    // At most 128 characters, and short enough in bytes that the name with the
    // extension fits the 255 bytes a file name may take.
    constexpr int longestStem = 128;
    constexpr size_t mostStemBytes = 255 - 9;
    if (stem.length() > longestStem)
        stem = stem.substring (0, longestStem);
    while (stem.getNumBytesAsUTF8() > mostStemBytes)
        stem = stem.dropLastCharacters (1);
    stem = stem.trimEnd();

    return stem.isEmpty() ? juce::String (defaultPresetFileStem) : stem;
}

juce::File suggestPresetSaveFile (const juce::File& folder, const juce::String& presetName)
{
    // "./" keeps a name that starts with '~' a name in the folder: the
    // framework reads a leading '~' as the home folder.
    return folder.getChildFile ("./" + makePresetFileStem (presetName) + presetFileExtension);
}

PresetSaveTarget resolvePresetSaveTarget (const juce::File& chosen)
{
    const auto file = presetFileForSaving (chosen);
    return {file, file.getFileNameWithoutExtension()};
}

bool needsReplaceConsent (const juce::File& chosen, const juce::File& target, bool dialogAsksBeforeReplacing)
{
    return target.existsAsFile() && (target != chosen || !dialogAsksBeforeReplacing);
}

//==============================================================================
PresetDialogs::PresetDialogs (CorvessaAudioProcessor& owner) : askToReplace (&askWithAlertWindow), processor (owner) {}

PresetDialogs::~PresetDialogs() { fileChooser.reset(); }

bool PresetDialogs::dialogAsksBeforeReplacing() noexcept
{
#if JUCE_LINUX || JUCE_BSD
    return false;
#else
    return true;
#endif
}

juce::File PresetDialogs::getSuggestedSaveFile() const
{
    return suggestPresetSaveFile (getUserPresetFolderLocation(), processor.getCurrentPresetName());
}

void PresetDialogs::openSaveDialog()
{
    launch ("Save Corvessa - Deep Evolving Synth preset", getSuggestedSaveFile(), saveDialogFlags, true);
}

void PresetDialogs::openLoadDialog()
{
    launch ("Load Corvessa - Deep Evolving Synth preset", getUserPresetFolderLocation(), loadDialogFlags, false);
}

void PresetDialogs::launch (const juce::String& title, const juce::File& start, int flags, bool saving)
{
    auto chooser = std::make_shared<juce::FileChooser> (title, start, juce::String ("*") + presetFileExtension, true);
    fileChooser = chooser;

    // The callback keeps its own chooser alive until it has run; the weak
    // reference tells it whether its owner still exists.
    chooser->launchAsync (
        flags,
        [self = juce::WeakReference<PresetDialogs> (this), chooser, saving] (const juce::FileChooser& fc)
        {
            if (self == nullptr)
                return;

            const auto result = fc.getResult();

            if (saving)
                self->handleSaveResult (result);
            else
                self->handleLoadResult (result);

            if (self != nullptr && self->fileChooser == chooser)
                self->fileChooser.reset();
        });
}

PresetDialogs::Result PresetDialogs::handleSaveResult (const juce::File& chosen)
{
    if (chosen == juce::File())
        return Result::cancelled;

    const auto target = resolvePresetSaveTarget (chosen);

    if (!needsReplaceConsent (chosen, target.file, dialogAsksBeforeReplacing()))
        return writePreset (target);

    // The answer may come at once (then it is the result) or later.
    auto answered = std::make_shared<std::optional<Result>>();

    askToReplace (target.file,
                  [self = juce::WeakReference<PresetDialogs> (this), target, answered] (bool replace)
                  {
                      if (self != nullptr)
                          *answered = replace ? self->writePreset (target) : Result::declined;
                  });

    return answered->value_or (Result::asked);
}

PresetDialogs::Result PresetDialogs::writePreset (const PresetSaveTarget& target)
{
    if (!processor.saveCurrentPresetToFile (target.file, target.name, "User"))
        return Result::failed;

    if (onPresetInstalled != nullptr)
        onPresetInstalled();

    return Result::installed;
}

PresetDialogs::Result PresetDialogs::handleLoadResult (const juce::File& chosen)
{
    if (chosen == juce::File())
        return Result::cancelled;

    if (!processor.loadUserPresetFromFile (chosen))
        return Result::failed;

    if (onPresetInstalled != nullptr)
        onPresetInstalled();

    return Result::installed;
}

void PresetDialogs::askWithAlertWindow (const juce::File& file, std::function<void (bool)> answer)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Replace preset?")
                             .withMessage ("\"" + file.getFileName() + "\" already exists in " +
                                           file.getParentDirectory().getFullPathName() +
                                           ". Replacing it overwrites the preset stored there.")
                             .withButton ("Replace")
                             .withButton ("Cancel");

    // The first button answers 1, the second 0.
    juce::AlertWindow::showAsync (options, [answer = std::move (answer)] (int button) { answer (button == 1); });
}

} // namespace corvessa
