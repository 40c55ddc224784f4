/*
 * Tests how the processor saves and restores its host state. The state is one line of XML inside
 * the framework's binary envelope, holding parameter children and one stored patch. The cases
 * cover round trips, the noise limit applied on restore, migration of older versions, falling back
 * to the preset list by index, non-finite values, blobs that must be refused without any change,
 * and locking against edits of the user list from another thread. Each test gets a fresh HOME
 * folder and a processor with one user preset after the factory list. The Observable snapshot and
 * the expect helpers compare a restored instance against what it should hold.
 */
#include "processor/HostState.h"
#include "engine/PadEngine.h"
#include "processor/MatrixTables.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFields.h"
#include "support/PatchHandOver.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace hostStateTest
{

namespace
{
using corvessa::PresetData;

// The seed the next block hands the engine: the running patch takes it then.
juce::int64 nextBlockSeed (const CorvessaAudioProcessor& p) { return p.captureCurrentPresetData().seed; }

// Counts the library's user presets; a save or load should add exactly one, and a count held
// steady under the callback lock shows that an edit waited.
size_t userPresetCount (const CorvessaAudioProcessor& p) { return p.getPresetLibrary().getUserPresets().size(); }

// How many notes the engine holds on this key; a restore cuts the sound, so after one it drops to
// 0.
int heldNoteCount (const CorvessaAudioProcessor& p, int key) { return p.getEngine().getHeldNoteCount (key); }

// Parameter ids whose values expectRestoredParameters caps at 0.05, mirroring the limit a restore
// applies.
const char* const noiseAmountIds[] = {"whiteNoiseMix", "pinkNoiseMix", "air", "airTextureAmount"};

// Matrix target values whose routes a restore clears; they are compared as floats because route
// parameters are read back with getFloatParameter.
bool isNoiseMaskedTarget (float target)
{
    return target == 15.0f || target == 16.0f || target == 51.0f || target == 57.0f;
}

// Wraps XML in the framework's binary envelope, the same form getStateInformation produces, so a
// test can edit parsed XML and restore it.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// The envelope around any text, with the length field set to `length`
// (the text's byte count when negative).
juce::MemoryBlock blobOfText (const std::string& text, juce::int64 length = -1)
{
    // Writes the same layout the framework uses: a 4-byte magic, a 4-byte length, the text and one
    // zero byte, so a real blob is text size plus 9 bytes.
    juce::MemoryOutputStream out;
    out.writeInt ((int) corvessa::stateBlobMagic);
    // Going through uint32 keeps the low 32 bits of any length, so 0x80000010 arrives with its top
    // bit set, the case a reader taking it as a signed int sees as negative.
    out.writeInt ((int) (juce::uint32) (length < 0 ? (juce::int64) text.size() : length));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Returns the first direct child whose id attribute matches, or nullptr; callers that dereference
// the result rely on the id being present in the saved state.
juce::XmlElement* paramChild (juce::XmlElement& state, const juce::String& id)
{
    for (auto* child : state.getChildIterator())
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}

// Everything a restore may change, to show that a refused one changed nothing
// (what it does to the sound is checked by playing on).
struct Observable
{
    // Normalised values in getParameters order, so equality compares them position by position and
    // exactly.
    std::vector<float> parameters;
    juce::String name, category, patchXml;
    int index = 0;
    bool isFactory = false;
    juce::int64 seed = 0;

    // Takes the snapshot at construction; the seed is the one the next block would hand the
    // engine, not the running patch's.
    explicit Observable (const CorvessaAudioProcessor& p)
        : name (p.getCurrentPresetName()), category (p.getCurrentPresetCategory()),
          patchXml (corvessa::presetToXmlText (p.getRunningPatch())), index (p.getCurrentPresetIndex()),
          isFactory (p.isCurrentPresetFactory()), seed (nextBlockSeed (p))
    {
        // getValue gives the normalised 0 to 1 value, so a change to any parameter shows even
        // where its real range is wide.
        for (auto* parameter : p.getParameters())
            parameters.push_back (parameter->getValue());
    }

    // Exact comparison of every field: any difference at all, even one float step, counts as a
    // change.
    bool operator== (const Observable& o) const
    {
        return parameters == o.parameters && name == o.name && category == o.category && patchXml == o.patchXml &&
               index == o.index && isFactory == o.isFactory && seed == o.seed;
    }
};

// Each test gets its own HOME and a processor built after HOME is set, so preset files are written
// into a folder that is deleted afterwards.
class HostState : public ::testing::Test
{
protected:
    // setenv must run before makeProcessor: the user preset it stores is placed in the user home
    // directory, which then points into the fresh folder.
    HostState()
    {
        home = corvessa::test::freshTemporaryFolder ("corvessa-state-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = makeProcessor();
    }

    // The processor is released first and the folder deleted after, so the processor is gone
    // before the files it may refer to.
    ~HostState() override
    {
        processor.reset();
        home.deleteRecursively();
    }

    // A processor showing the first factory preset, as after construction,
    // with one user preset after the factory list.
    static std::unique_ptr<CorvessaAudioProcessor> makeProcessor()
    {
        // Starts on the first factory preset, index 0, which FreshInstanceComesBackIntoAChangedOne
        // relies on.
        auto p = std::make_unique<CorvessaAudioProcessor>();

        PresetData user;
        user.name = "Dusk Choir";
        user.category = "Choirs";
        // A large negative 64-bit seed, so a round trip that truncated or lost the sign would be
        // caught by the seed checks.
        user.seed = -1234567890123456789LL;
        user.halvane = 0.9f;
        p->getPresetLibrary().storeUserPreset (
            user, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Dusk Choir.xml"));
        return p;
    }

    // User presets follow the factory list, so the first user preset's index equals the number of
    // factory presets.
    int userIndex() const { return (int) processor->getPresetLibrary().getFactoryPresets().size(); }

    // Saves and parses the blob back to XML for editing; getXmlFromBinary returns nullptr when the
    // blob cannot be read.
    static std::unique_ptr<juce::XmlElement> savedState (CorvessaAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Passes the size as an int, as setStateInformation takes it.
    static void restore (CorvessaAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    static void restore (CorvessaAudioProcessor& p, const juce::XmlElement& xml) { restore (p, blobOf (xml)); }

    // Every parameter to a pseudo-random legal value.
    static void scrambleParameters (CorvessaAudioProcessor& p, juce::int64 seed)
    {
        // A seeded Random gives the same values each run; nextFloat lies in [0, 1), a legal
        // normalised value for every parameter.
        juce::Random random (seed);

        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
    }

    // Reads the real, denormalised value; the NaN default makes a missing id fail every comparison
    // instead of passing by chance.
    float parameter (const char* id) const
    {
        return processor->getFloatParameter (id, std::numeric_limits<float>::quiet_NaN());
    }

    // Declared first, so the framework is set up before home and processor and torn down after
    // both.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File home;
    std::unique_ptr<CorvessaAudioProcessor> processor;
};

// What a restored instance must hold: the saved parameter values with the
// noise limit applied (amounts capped, routes to the masked targets cleared).
void expectRestoredParameters (const CorvessaAudioProcessor& restored, const CorvessaAudioProcessor& original)
{
    // Expected real values keyed by parameter id, built from the original and then limited as a
    // restore must limit them.
    std::map<juce::String, float> expected;

    for (auto* p : original.getParameters())
    {
        // Assumes every parameter is a ranged one; the id is needed to look the value up.
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p);
        expected[ranged->paramID] = original.getFloatParameter (ranged->paramID, 0.0f);
    }

    // Caps only: a saved amount of 0.02 stays 0.02, while 0.4 becomes 0.05.
    for (const auto* id : noiseAmountIds)
        expected[id] = juce::jmin (expected[id], 0.05f);

    // A route whose target is masked loses source, target and amount together; the target is read
    // from the expected map, whose targets the cap step leaves alone.
    for (int r = 0; r < corvessa::numMatrixRoutes; ++r)
    {
        const auto& ids = corvessa::getMatrixRouteParameterIds (r);

        if (isNoiseMaskedTarget (expected[ids.target]))
            expected[ids.source] = expected[ids.target] = expected[ids.amount] = 0.0f;
    }

    for (const auto& [id, value] : expected)
    {
        // The restored instance must have every id; ASSERT stops this helper before a null range
        // is touched.
        const auto* ranged = restored.apvts.getParameter (id);
        ASSERT_NE (ranged, nullptr) << id;
        const auto& range = ranged->getNormalisableRange();
        // The tolerance scales with the range width: a parameter spanning 0 to 100 allows 1e-4,
        // one spanning 0 to 1 allows 1e-6.
        EXPECT_NEAR (restored.getFloatParameter (id, 0.0f), value, 1.0e-6f * (range.end - range.start))
            << id.toStdString();
    }
}

// Field for field; the noise amounts written back at the cap may sit one
// float step from it after snapping to their parameter's grid.
void expectSamePatch (const PresetData& actual, const PresetData& expected)
{
    // Name, category and seed come first; the loop then covers only fields that mirror a
    // parameter.
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.category, expected.category);
    EXPECT_EQ (actual.seed, expected.seed);

    for (const auto& field : corvessa::getPresetFields())
    {
        // Fields without a parameter of their own are skipped.
        if (!field.mirrorsParameter())
            continue;

        const auto a = corvessa::getPresetFieldParameterValue (actual, field);
        const auto e = corvessa::getPresetFieldParameterValue (expected, field);
        // Relative tolerance with a floor of 1, so values near zero get an absolute 1e-6 and large
        // values a proportional one.
        EXPECT_NEAR (a, e, 1.0e-6f * std::max (1.0f, std::abs (e))) << field.key;
    }
}

// The preset identity after a restore: name, category, list index, factory flag and seed.
void expectSameIdentity (const CorvessaAudioProcessor& restored, const CorvessaAudioProcessor& original)
{
    EXPECT_EQ (restored.getCurrentPresetName(), original.getCurrentPresetName());
    EXPECT_EQ (restored.getCurrentPresetCategory(), original.getCurrentPresetCategory());
    EXPECT_EQ (restored.getCurrentPresetIndex(), original.getCurrentPresetIndex());
    EXPECT_EQ (restored.isCurrentPresetFactory(), original.isCurrentPresetFactory());
    EXPECT_EQ (nextBlockSeed (restored), nextBlockSeed (original));
    // The restored seed must already sit in the running patch as well as in what the next block
    // would capture.
    EXPECT_EQ (restored.getRunningPatch().seed, nextBlockSeed (original));
}
} // namespace

//==============================================================================
// Round trips: a restored instance holds what the saved one held.

TEST_F (HostState, FreshInstanceComesBackIntoAChangedOne)
{
    // Saved from the untouched instance, which shows the first factory preset.
    juce::MemoryBlock block;
    processor->getStateInformation (block);

    // The target is moved away from the saved state, to preset 7 and scrambled, so every check
    // sees a real change.
    auto other = makeProcessor();
    other->loadFactoryPreset (7);
    scrambleParameters (*other, 11);
    restore (*other, block);

    expectRestoredParameters (*other, *processor);
    expectSameIdentity (*other, *processor);
    EXPECT_EQ (other->getCurrentPresetIndex(), 0);
    EXPECT_TRUE (other->isCurrentPresetFactory());
    expectSamePatch (other->captureCurrentPresetData(), processor->captureCurrentPresetData());
}

// A user preset with scrambled parameters, restored into a fresh instance, must come back with the
// user identity and the limit applied.
TEST_F (HostState, ChangedInstanceComesBackWithNoiseAtTheLimit)
{
    processor->loadFactoryPreset (userIndex());
    scrambleParameters (*processor, 29);

    // The scramble leaves noise amounts over the cap and routes to masked targets.
    processor->setFloatParameter ("whiteNoiseMix", 0.4f);
    // Route 4 pointed at masked target 16 with a nonzero amount; the restore must clear all three
    // of its values.
    processor->setFloatParameter ("matrix4Target", 16.0f);
    processor->setFloatParameter ("matrix4Amount", 0.5f);
    processor->setFloatParameter ("matrix5Target", 50.0f); // "Mist" stays routable

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    auto other = makeProcessor();
    restore (*other, block);

    expectRestoredParameters (*other, *processor);
    expectSameIdentity (*other, *processor);
    EXPECT_EQ (other->getCurrentPresetIndex(), userIndex());
    EXPECT_FALSE (other->isCurrentPresetFactory());
    EXPECT_EQ (other->getCurrentPresetName(), "Dusk Choir");
    EXPECT_EQ (nextBlockSeed (*other), -1234567890123456789LL);
    // The 0.4 set above comes back at the 0.05 cap.
    EXPECT_FLOAT_EQ (other->getFloatParameter ("whiteNoiseMix", 0.0f), 0.05f);
    // The masked route's target is cleared to 0, while target 50 on route 5 is kept.
    EXPECT_EQ (other->getFloatParameter ("matrix4Target", -1.0f), 0.0f);
    EXPECT_EQ (other->getFloatParameter ("matrix5Target", -1.0f), 50.0f);

    // The running patches agree field for field, so the two sound the same.
    expectSamePatch (other->captureCurrentPresetData(), processor->captureCurrentPresetData());
}

// Holds a key on the processor, then restores a user preset into it.
TEST_F (HostState, RestoreCutsSoundAndArmsTheNextBlocksReset)
{
    // One 64-sample block with a note-on at sample 0 leaves key 60 held.
    processor->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor->processBlock (buffer, midi);
    ASSERT_EQ (heldNoteCount (*processor, 60), 1);
    // A block has run, so no reset is pending before the restore.
    ASSERT_FALSE (corvessa::test::nextBlockStartsAfresh (*processor));

    auto other = makeProcessor();
    other->loadFactoryPreset (userIndex());
    juce::MemoryBlock block;
    other->getStateInformation (block);
    restore (*processor, block);

    // The restore dropped the held note at once and arms a reset that the next block carries out.
    EXPECT_EQ (heldNoteCount (*processor, 60), 0);
    EXPECT_TRUE (corvessa::test::nextBlockStartsAfresh (*processor));

    // The next block performs the reset and takes the user preset's seed into the running patch.
    processor->processBlock (buffer, midi);
    EXPECT_FALSE (corvessa::test::nextBlockStartsAfresh (*processor));
    EXPECT_EQ (processor->getRunningPatch().seed, -1234567890123456789LL);
}

//==============================================================================
// The blob: the framework's envelope around one line of XML that hosts keep
// in their projects.

TEST_F (HostState, SavedBlobHasTheEnvelopeRootAttributesAndPatchChild)
{
    // Factory preset 3, so the root's index attribute has a value to check.
    processor->loadFactoryPreset (3);
    juce::MemoryBlock block;
    processor->getStateInformation (block);

    const auto* bytes = static_cast<const char*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    // The first four bytes hold the envelope's fixed magic, read little-endian.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts the text without its trailing zero: total size minus the 8-byte
    // header and the zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9u);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The text starts after the 8-byte header and ends at the zero byte.
    const juce::String text (juce::CharPointer_UTF8 (bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // No carriage return or line feed anywhere: the XML is written as one line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    EXPECT_EQ (xml->getStringAttribute ("factoryPresetIndex"), "3");
    EXPECT_EQ (xml->getStringAttribute ("currentPresetIsFactory"), "1");
    EXPECT_EQ (xml->getStringAttribute ("presetStateVersion"), "2");

    // Counts PARAM children carrying both id and value; 195 of them plus the one patch child gives
    // 196 children.
    int params = 0;
    for (auto* child : xml->getChildIterator())
        params += child->hasTagName ("PARAM") && child->hasAttribute ("id") && child->hasAttribute ("value") ? 1 : 0;
    EXPECT_EQ (params, 195);
    EXPECT_EQ (xml->getNumChildElements(), 196);

    // The patch child comes last, after all 195 PARAM children.
    const auto* patch = xml->getChildElement (195);
    ASSERT_TRUE (patch->hasTagName ("CORVESSA_PRESET"));
    EXPECT_EQ (patch->getStringAttribute ("name"), processor->getPresetLibrary().getFactoryPresets()[3].name);
    EXPECT_EQ (patch->getStringAttribute ("seed"),
               juce::String (processor->getPresetLibrary().getFactoryPresets()[3].seed));
}

// A state with two patch children: the restore uses the first, and saving afterwards writes
// exactly one.
TEST_F (HostState, SavingTwiceAroundARestoreKeepsOnePatchChild)
{
    // A state carrying two patch children (an older build or a hand edit):
    // the first is the patch, and neither stays in the parameter state.
    auto state = savedState (*processor);
    // A copy of the real patch child, renamed so it is visible if the restore took the second
    // child instead of the first.
    auto* extra = new juce::XmlElement (*state->getChildByName ("CORVESSA_PRESET"));
    extra->setAttribute ("name", "Stale Copy");
    state->addChildElement (extra);
    restore (*processor, *state);
    EXPECT_NE (processor->getCurrentPresetName(), "Stale Copy");

    // Two saves in a row must give identical bytes, so saving neither adds nor leaves behind any
    // children.
    juce::MemoryBlock first, second;
    processor->getStateInformation (first);
    processor->getStateInformation (second);
    EXPECT_EQ (first, second);

    // Exactly one patch child in the saved XML.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
    int patches = 0;
    for (auto* child : xml->getChildIterator())
        patches += child->hasTagName ("CORVESSA_PRESET") ? 1 : 0;
    EXPECT_EQ (patches, 1);
}

//==============================================================================
// Older states: version 1 or no version used other scales for three values.

TEST_F (HostState, OlderStatesAreMigratedAndCurrentOnesKept)
{
    // One edit of one child per case; each starts from the processor's current saved state, so
    // earlier cases' restores carry over only in children that are not edited.
    struct Case
    {
        const char* version; // nullptr: no version attribute
        const char* id;
        const char* value; // nullptr: the child has no value
        float expected;
        float tolerance; // half the parameter's step
    };
    // Version 1 or none maps an old output value v to (33v + 12) / 39 after clamping v to [0, 1]
    // and the result to at most 1: 0.5 gives 28.5 / 39, -2 gives 12 / 39, 1 gives 1. Old gain is
    // scaled by 0.75 with 0.5 when missing or NaN; version 2 values pass unchanged.
    const Case cases[] = {
        {"1", "output", "0", 12.0f / 39.0f, 0.0005f},
        {"1", "output", "1", 1.0f, 0.0f},
        {"1", "output", "5", 1.0f, 0.0f},
        {"1", "output", "-2", 12.0f / 39.0f, 0.0005f},
        {"1", "output", nullptr, 36.0f / 39.0f, 0.0005f},
        {nullptr, "output", "0.5", (33.0f * 0.5f + 12.0f) / 39.0f, 0.0005f},
        {"1", "gain", "1", 0.75f, 0.0f},
        {"1", "gain", "0.4", 0.3f, 0.0005f},
        {"1", "gain", "-1", 0.0f, 0.0f},
        {"1", "gain", nullptr, 0.5f, 0.0f},
        {"1", "gain", "nan", 0.5f, 0.0f}, // not a number counts as missing
        {"1", "glideTime", "5", 0.2f, 0.0005f},
        {"0", "glideTime", "0.5", 0.1f, 0.0005f},
        {"1", "glideTime", nullptr, 0.0f, 0.0f},
        {"2", "output", "0.5", 0.5f, 0.0f},
        {"2", "output", "0", 0.0f, 0.0f},
        {"2", "gain", "1", 1.0f, 0.0f},
        {"2", "glideTime", "1.5", 1.5f, 0.0005f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.version ? c.version : "none") + " " + c.id + "=" + (c.value ? c.value : "none"));
        // The version attribute is set or removed on the root first, then the one child's value.
        auto state = savedState (*processor);

        if (c.version != nullptr)
            state->setAttribute ("presetStateVersion", c.version);
        else
            state->removeAttribute ("presetStateVersion");

        auto* child = paramChild (*state, c.id);
        ASSERT_NE (child, nullptr);

        if (c.value != nullptr)
            child->setAttribute ("value", c.value);
        else
            child->removeAttribute ("value");

        restore (*processor, *state);
        // The floor of 1e-6 lets cases with zero tolerance pass float rounding.
        EXPECT_NEAR (parameter (c.id), c.expected, std::max (c.tolerance, 1.0e-6f));
    }
}

// When the state has no performanceMode child, the cpuSaver child decides the mode; a stored
// performanceMode always wins.
TEST_F (HostState, CpuSaverSwitchStandsInForAMissingPerformanceMode)
{
    struct Case
    {
        bool withPerformanceMode;
        const char* cpuSaver; // nullptr: no cpuSaver child; "" : a child without value
        float expected;
    };
    const Case cases[] = {
        {false, "1", 2.0f},                                           // CPU Saver
        {false, "0", 1.0f},                                           // Optimal
        {false, "0.7", 2.0f},   {false, "", 1.0f}, {true, "1", 0.0f}, // the stored mode (Full) wins
        {false, nullptr, 1.0f}, // nothing stored: the parameter's default, Optimal
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.withPerformanceMode ? "mode, " : "no mode, ") +
                      (c.cpuSaver ? c.cpuSaver : "none"));
        // Saved with mode 0, then set to 3 before the restore, so a restore that left the mode
        // untouched would read 3 and fail every case.
        processor->setFloatParameter ("performanceMode", 0.0f);
        auto state = savedState (*processor);
        processor->setFloatParameter ("performanceMode", 3.0f);

        if (!c.withPerformanceMode)
            state->removeChildElement (paramChild (*state, "performanceMode"), true);

        // A null case removes the cpuSaver child, an empty string removes only its value, and
        // anything else sets the value; 0.7 counts as on.
        auto* saver = paramChild (*state, "cpuSaver");
        if (c.cpuSaver == nullptr)
            state->removeChildElement (saver, true);
        else if (*c.cpuSaver == 0)
            saver->removeAttribute ("value");
        else
            saver->setAttribute ("value", c.cpuSaver);

        restore (*processor, *state);
        EXPECT_EQ (parameter ("performanceMode"), c.expected);
        // The processor's own mode must follow the parameter, not just the parameter itself.
        EXPECT_EQ (processor->getPerformanceMode(), (int) c.expected);
    }
}

//==============================================================================
// A state without a stored patch takes it from the preset list by index.

TEST_F (HostState, MissingPatchIsTakenFromTheListByIndex)
{
    // Without a patch child the restore takes name, category and seed from the list entry the
    // index names; an index out of range or missing falls back to a default identity.
    struct Case
    {
        const char* index; // nullptr: no index attribute
        const char* isFactory;
        bool fromList;
        bool expectFactory;
    };
    // Kept alive for the whole test, since a case holds the pointer toRawUTF8 returns.
    const auto user = juce::String (userIndex());
    const Case cases[] = {
        {"5", "1", true, true},
        {"5", "0", true, false},
        {user.toRawUTF8(), "1", true, false}, // a user entry is never a factory preset
        {"9999", "1", false, false},
        {"-3", "1", false, false},
        {nullptr, "1", false, false},
    };

    // A distinctive cutoff, so it shows that the sound comes from the state's parameters and not
    // from the list entry.
    processor->setFloatParameter ("cutoff", 777.0f);
    const auto saved = savedState (*processor);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index ? c.index : "none");
        // A fresh copy per case, so edits do not pile up.
        juce::XmlElement state (*saved);
        state.deleteAllChildElementsWithTagName ("CORVESSA_PRESET");
        state.setAttribute ("currentPresetIsFactory", c.isFactory);
        if (c.index != nullptr)
            state.setAttribute ("factoryPresetIndex", c.index);
        else
            state.removeAttribute ("factoryPresetIndex");

        auto other = makeProcessor();
        // The target first shows preset 2, so identity kept from before the restore would not
        // match the expected list entry.
        other->loadFactoryPreset (2);
        restore (*other, state);

        if (c.fromList)
        {
            // Read back from the source processor, whose lists are the same as the target's.
            const int index = juce::String (c.index).getIntValue();
            const auto entry = processor->getPresetData (index);
            EXPECT_EQ (other->getCurrentPresetName(), entry.name);
            EXPECT_EQ (other->getCurrentPresetCategory(), entry.category);
            EXPECT_EQ (nextBlockSeed (*other), entry.seed);
            EXPECT_EQ (other->getCurrentPresetIndex(), index);
        }
        else
        {
            // The fallback identity: name Restored Session, category User, seed 1 and index -1.
            EXPECT_EQ (other->getCurrentPresetName(), "Restored Session");
            EXPECT_EQ (other->getCurrentPresetCategory(), "User");
            EXPECT_EQ (nextBlockSeed (*other), 1);
            EXPECT_EQ (other->getCurrentPresetIndex(), -1);
        }

        // The factory flag follows the state, except that an index naming a user entry is never
        // factory.
        EXPECT_EQ (other->isCurrentPresetFactory(), c.expectFactory);
        // The sound is the state's, whatever the list entry says.
        EXPECT_EQ (other->getFloatParameter ("cutoff", 0.0f), 777.0f);
        // The running patch carries the state's cutoff too, not just the parameter.
        EXPECT_EQ (other->getRunningPatch().cutoff, 777.0f);
    }
}

// Puts the noise amount over the cap in both the PARAM child and the patch child, and points route
// 3 at masked target 16.
TEST_F (HostState, StoredPatchOverNoiseLimitIsLimitedInPatchAndParameters)
{
    auto state = savedState (*processor);
    paramChild (*state, "whiteNoiseMix")->setAttribute ("value", "0.3");
    paramChild (*state, "matrix3Target")->setAttribute ("value", "16");
    paramChild (*state, "matrix3Source")->setAttribute ("value", "4");
    paramChild (*state, "matrix3Amount")->setAttribute ("value", "0.5");
    state->getChildByName ("CORVESSA_PRESET")->setAttribute ("whiteNoiseMix", "0.3");
    restore (*processor, *state);

    // Capped to 0.05 in both the parameter and the running patch.
    EXPECT_FLOAT_EQ (parameter ("whiteNoiseMix"), 0.05f);
    EXPECT_FLOAT_EQ (processor->getRunningPatch().whiteNoiseMix, 0.05f);
    // Route 3's source, target and amount are all cleared.
    EXPECT_EQ (parameter ("matrix3Source"), 0.0f);
    EXPECT_EQ (parameter ("matrix3Target"), 0.0f);
    EXPECT_EQ (parameter ("matrix3Amount"), 0.0f);
    // Route 3 is at index 2 in the running patch's zero-based route array.
    EXPECT_EQ (processor->getRunningPatch().matrixTarget[2], 0);
}

//==============================================================================
// Stored numbers that are not finite never reach a parameter.

TEST_F (HostState, NonFiniteStoredValuesGiveTheParameterDefault)
{
    // Text that does not read as a finite number must leave the parameter at its default; 1e39 is
    // beyond float's range and 1e4294967296 has an exponent beyond a 32-bit int.
    struct Case
    {
        const char* id;
        const char* value;
    };
    const Case cases[] = {
        {"cutoff", "nan"},     {"cutoff", "inf"},          {"attack", "-inf"},         {"resonance", "1e39"},
        {"filterMode", "nan"}, {"chorus", "NaN"},          {"lfo1Rate", "nan"},        {"matrix2Amount", "inf"},
        {"output", "nan"},     {"performanceMode", "nan"}, {"cutoff", "1e4294967296"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + "=" + c.value);
        auto* p = processor->apvts.getParameter (c.id);
        ASSERT_NE (p, nullptr);
        // Normalised 0.9 moves the parameter off its default, so falling back to the default is
        // visible.
        p->setValueNotifyingHost (0.9f); // away from the default
        auto state = savedState (*processor);
        paramChild (*state, c.id)->setAttribute ("value", c.value);
        restore (*processor, *state);

        // The default is stored normalised, so it is converted to the real value that parameter()
        // returns.
        EXPECT_EQ (parameter (c.id), p->getNormalisableRange().convertFrom0to1 (p->getDefaultValue()));
    }

    // The running patch follows the parameters: nothing non-finite in it either.
    for (const auto& field : corvessa::getPresetFields())
    {
        // Only real-valued fields can hold non-finite numbers; each must be finite in the running
        // patch.
        if (field.kind == corvessa::PresetFieldKind::real)
        {
            EXPECT_TRUE (std::isfinite (field.realIn (processor->getRunningPatch()))) << field.key;
        }
    }
}

//==============================================================================
// Unreadable or hostile blobs: nothing changes, nothing crashes.

TEST_F (HostState, UnreadableOrHostileBlobsChangeNothing)
{
    // A user preset with scrambled parameters, so the baseline differs from anything a partial
    // restore could fall back to.
    processor->loadFactoryPreset (userIndex());
    scrambleParameters (*processor, 5);

    juce::MemoryBlock valid;
    processor->getStateInformation (valid);
    // The text of a valid blob: past the 8-byte header and without the trailing zero.
    const auto validText = std::string (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);

    // A state the plain framework parser would accept, apart from what each case adds.
    const auto stateWith = [&] (const std::string& before, const std::string& inside)
    {
        // Inserts inside just after the root's opening tag and before in front of the root; the
        // later position goes first, so the root offset stays correct.
        auto text = validText;
        const auto root = text.find ("<Parameters");
        const auto body = text.find ('>', root) + 1;
        text.insert (body, inside);
        text.insert (root, before);
        return text;
    };
    const std::string param = "<PARAM id=\"cutoff\" value=\"123\"/>";

    // A seeded Random, so the noise is the same each run.
    juce::Random random (42);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    // A well-formed header announcing 4000 bytes, whose text is then overwritten with random
    // bytes.
    juce::MemoryBlock noiseAfterHeader (blobOfText (std::string (4000, 'x')));
    random.fillBitsRandomly (static_cast<char*> (noiseAfterHeader.getData()) + 8, 4000);

    // Flipping the low bit of the first byte breaks the magic and nothing else.
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x01;
    auto truncatedBlob = valid;
    truncatedBlob.setSize (valid.getSize() / 2);

    // 200000 nested open tags, a root with attributes adding up to a megabyte, and 5000 distinct
    // element names.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    std::string attributes;
    for (int i = 0; attributes.size() < 1000000; ++i)
        attributes += " a" + std::to_string (i) + "=\"0\"";
    std::string wideNames;
    for (int i = 0; i < 5000; ++i)
        wideNames += "<E" + std::to_string (i) + "/>";

    // The file holds a PARAM that would set cutoff, so an external entity that read it would
    // change the snapshot.
    const auto file = home.getChildFile ("values.xml");
    file.replaceWithText (param);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };
    // Every case must leave the snapshot equal to the baseline and the key held.
    const std::vector<Case> cases = {
        {"0 bytes", {}},
        {"header only", juce::MemoryBlock (valid.getData(), 8)},
        {"random bytes", noise},
        {"random bytes after a valid header", noiseAfterHeader},
        {"wrong magic", wrongMagic},
        {"length beyond the data", blobOfText (validText, (juce::int64) validText.size() + 100)},
        {"length 0", blobOfText (validText, 0)},
        {"length with the top bit set", blobOfText (validText, 0x80000010LL)},
        {"truncated blob", truncatedBlob},
        {"truncated XML", blobOfText (validText.substr (0, validText.size() / 2))},
        {"not XML", blobOfText ("Parameters")},
        {"wrong root", blobOfText ("<Settings>" + param + "</Settings>")},
        {"root in other letter case", blobOfText ("<PARAMETERS>" + param + "</PARAMETERS>")},
        {"invalid UTF-8", blobOfText (stateWith ("", "<PARAM id=\"cutoff\" value=\"1\xff\"/>"))},
        {"internal entity expanding to elements",
         blobOfText (stateWith ("<!DOCTYPE Parameters [<!ENTITY p '" + param + "'>]>", "&p;"))},
        {"external entity naming a file",
         blobOfText (stateWith (
             "<!DOCTYPE Parameters [<!ENTITY p SYSTEM \"" + file.getFullPathName().toStdString() + "\">]>", "&p;"))},
        {"self-referencing entity",
         blobOfText (stateWith ("<!DOCTYPE Parameters [<!ENTITY a \"&a;&a;\">]>", "<X v=\"&a;\"/>"))},
        {"undeclared entity", blobOfText (stateWith ("", "<PARAM id=\"cutoff\" value=\"&cut;\"/>"))},
        {"processing instruction before text", blobOfText (stateWith ("", "<?x?>text"))},
        {"deep nesting", blobOfText (stateWith ("", deep))},
        {"a megabyte of attributes", blobOfText ("<Parameters" + attributes + ">" + param + "</Parameters>")},
        {"thousands of distinct element names", blobOfText (stateWith ("", wideNames))},
        {"text over a megabyte", blobOfText (stateWith ("", "<X v=\"" + std::string (1100000, 'v') + "\"/>"))},
    };

    // The valid state restored and taken by a block, and a key held on it.
    processor->prepareToPlay (48000.0, 64);
    // Restores the valid blob, holds key 60 for one block and returns the snapshot the case is
    // compared with.
    juce::AudioBuffer<float> buffer (2, 64);
    const auto restoreBaseline = [&]
    {
        processor->setStateInformation (valid.getData(), (int) valid.getSize());
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        processor->processBlock (buffer, midi);
        return Observable (*processor);
    };

    // A restore cuts the sound at once and has the next block start the new
    // patch afresh; a refused one does neither: the key is still held after a
    // block more.
    const auto keyStillHeld = [&]
    {
        // One more block without MIDI; the key is still held only if nothing between the baseline
        // and this block cut the sound.
        juce::MidiBuffer none;
        processor->processBlock (buffer, none);
        return heldNoteCount (*processor, 60) == 1;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = restoreBaseline();
        // The blob goes straight in, with its size as an int.
        processor->setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_TRUE (Observable (*processor) == before);
        EXPECT_TRUE (keyStillHeld());
    }

    const auto before = restoreBaseline();
    // A negative size and a null pointer with a nonzero size must also be refused.
    processor->setStateInformation (valid.getData(), -1);
    processor->setStateInformation (nullptr, 100);
    EXPECT_TRUE (Observable (*processor) == before);
    EXPECT_TRUE (keyStillHeld());

    // The valid blob the cases start from does restore.
    restoreBaseline();
    processor->setStateInformation (valid.getData(), (int) valid.getSize());
    EXPECT_FALSE (keyStillHeld());
}

//==============================================================================
// Hosts may save and restore on a thread of their own while the user works
// with presets in the editor.

TEST_F (HostState, RestoreOnAHostThreadSeesTheUserListHeldStill)
{
    // A restore reads the user list (for its stored index) under the callback
    // lock. A preset saved or loaded meanwhile must wait for it: the list
    // growing under the restore could move the entry it is copying.
    const auto folder = home.getChildFile ("Saved");
    // A folder for saved presets and a minimal preset file holding only a name and category.
    ASSERT_TRUE (folder.createDirectory());
    const auto loadable = home.getChildFile ("Loadable.kvpreset");
    ASSERT_TRUE (loadable.replaceWithText ("<CORVESSA_PRESET name=\"Loadable\" category=\"Pads\"/>"));

    // Each edit adds one user preset: one saves the current patch, the other loads a preset file.
    const std::function<void()> edits[] = {
        [&] { processor->saveCurrentPresetToFile (folder.getChildFile ("Night"), "Night", {}); },
        [&] { processor->loadUserPresetFromFile (loadable); },
    };

    for (const auto& edit : edits)
    {
        // The host thread takes the callback lock, reads the count, sets locked and keeps the lock
        // 300 ms before reading the count again.
        const auto countBefore = userPresetCount (*processor);
        std::atomic<bool> locked{false};
        size_t atStart = 0, atEnd = 0;

        std::thread host (
            [&]
            {
                const juce::ScopedLock lock (processor->getCallbackLock());
                atStart = userPresetCount (*processor);
                locked = true;
                juce::Thread::sleep (300);
                atEnd = userPresetCount (*processor);
            });

        // The editor starts only once the host holds the lock, so the edit has to wait for it.
        while (!locked)
            std::this_thread::yield();

        std::thread editor (edit);
        host.join();
        editor.join();

        // Equal counts at start and end show that the list did not grow while the lock was held.
        EXPECT_EQ (atStart, countBefore);
        EXPECT_EQ (atEnd, atStart);
        // After the lock was released the edit went through and added one preset.
        EXPECT_EQ (userPresetCount (*processor), countBefore + 1);
    }

    // Restores of a state without a stored patch (which copy the list entry
    // their index names) beside saves of new presets; the thread sanitizer
    // run reports any access to the list outside the lock.
    auto state = savedState (*processor);
    // Without a patch child and with the user index, so each restore copies that user list entry.
    state->deleteAllChildElementsWithTagName ("CORVESSA_PRESET");
    state->setAttribute ("factoryPresetIndex", userIndex());
    const auto blob = blobOf (*state);
    const auto countBefore = userPresetCount (*processor);
    constexpr int rounds = 20;

    // Twenty restores on one thread beside twenty saves on this one; every save must land.
    std::thread host (
        [&]
        {
            for (int i = 0; i < rounds; ++i)
                restore (*processor, blob);
        });

    // Saves with empty name and category, each to its own file.
    for (int i = 0; i < rounds; ++i)
        processor->saveCurrentPresetToFile (folder.getChildFile ("Take " + juce::String (i)), {}, {});

    host.join();
    // All twenty saves added a preset.
    EXPECT_EQ (userPresetCount (*processor), countBefore + rounds);
}
} // namespace hostStateTest
