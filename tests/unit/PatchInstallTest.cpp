/*
 * Drives a patch record through the processor and checks each direction of the trip.
 * applyPresetData writes 190 of the 195 parameters, with one host notification each in a fixed
 * order, snapping values to their grids, capping noise amounts and clearing routes to some
 * targets. Output, lfo2Enabled, tambrelMode, cpuSaver and performanceMode keep their values. The
 * next audio block copies the parameters into the running patch, and captureCurrentPresetData
 * reads a patch back from the parameters. Each test builds its processor under a fresh HOME folder
 * and destroys it before that folder is deleted.
 */
#include "processor/NoiseLimit.h"
#include "processor/PluginProcessor.h"
#include "support/PatchHandOver.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace patchInstallTest
{

namespace
{
using corvessa::PresetData;
using corvessa::PresetField;
using corvessa::PresetFieldKind;

// Reads the parameter value a preset field holds, found by the field's key; these tests pass
// parameter IDs as keys. An unknown key gives -999, a value no parameter in the layout allows, so
// a comparison fails rather than passing on a zero.
float fieldValue (const PresetData& preset, const char* key)
{
    const auto* field = corvessa::findPresetField (key);
    return field != nullptr ? corvessa::getPresetFieldParameterValue (preset, *field) : -999.0f;
}

// Records each parameter change the processor reports to its listeners: how many times each host
// index changed, and the sequence in which the changes arrived. Other change reports are ignored.
struct NotificationRecorder : juce::AudioProcessorListener
{
    std::map<int, int> countByIndex;
    std::vector<int> order;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++countByIndex[index];
        order.push_back (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

class PatchInstall : public ::testing::Test
{
protected:
    // HOME is pointed at the fresh folder before the processor is created, so the processor is
    // constructed under the test's own HOME rather than the runner's.
    PatchInstall()
    {
        home = corvessa::test::freshTemporaryFolder ("corvessa-patch-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<CorvessaAudioProcessor>();
    }

    // The processor is released first, so it is gone before the folder it was built under is
    // deleted.
    ~PatchInstall() override
    {
        processor.reset();
        home.deleteRecursively();
    }

    // Reads the real-unit value by ID through the processor's own helper, returning -999 for an
    // unknown ID for the same reason as fieldValue.
    float parameter (const char* id) const { return processor->getFloatParameter (id, -999.0f); }

    // Moves a parameter the way a host does: the real value is mapped to 0..1 by the parameter's
    // own range and set with host notification.
    void moveKnob (const char* id, float realValue)
    {
        auto* p = processor->apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
    }

    // Prepares for 48 kHz with 256-sample blocks and processes one stereo block with no MIDI. The
    // tests use it to let the audio callback copy the parameters into the running patch.
    void playOneBlock()
    {
        processor->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File home;
    std::unique_ptr<CorvessaAudioProcessor> processor;
};

// A patch unlike the default one in every list: read and kept fields,
// choices, integers, booleans and routes, all on their parameter grids.
PresetData makeEditedPatch()
{
    PresetData p;
    p.name = "Night Glass";
    p.category = "Drones";
    // A negative seed, which the capture and the running patch must both report unchanged.
    p.seed = -77;
    p.halvane = 0.7f;
    p.pulseWidth = 0.3f;
    p.attack = 4.5f;
    p.cutoff = 1234.0f;
    p.lfo1Rate = 2.5f;
    p.env3Release = 12.0f;
    p.engine2Mix = 0.9f;
    p.morphMode = 3;
    p.waveType = 4;
    p.filterSlope = 0;
    p.osc1Coarse = -12;
    p.osc2Coarse = 7;
    p.unisonVoices = 9;
    p.chorus = false;
    p.delayEnabled = true;
    p.softClipEnabled = false;
    p.whiteNoiseMix = 0.3f; // over the cap
    p.lfo1Target = 5;       // legacy
    p.lfo2Enabled = false;  // legacy
    p.matrixSource[0] = 20;
    p.matrixTarget[0] = 50; // "Mist": kept
    p.matrixAmount[0] = -0.25f;
    p.matrixTarget[2] = 16; // pink noise: cleared
    p.matrixTarget[3] = 51; // "Heat": cleared
    return p;
}

// Compares name, category and seed directly, then every field that mirrors a parameter through its
// parameter value. Real fields use a relative tolerance of 1e-6 (0.0012 for a cutoff of 1234);
// choices, integers and booleans must match exactly. Fields that mirror no parameter are not
// compared.
void expectSamePatch (const PresetData& actual, const PresetData& expected)
{
    EXPECT_EQ (actual.name, expected.name);
    EXPECT_EQ (actual.category, expected.category);
    EXPECT_EQ (actual.seed, expected.seed);

    for (const auto& f : corvessa::getPresetFields())
    {
        if (!f.mirrorsParameter())
            continue;

        const auto a = corvessa::getPresetFieldParameterValue (actual, f);
        const auto e = corvessa::getPresetFieldParameterValue (expected, f);

        if (f.kind == PresetFieldKind::real)
            EXPECT_NEAR (a, e, 1.0e-6f * std::max (1.0f, std::abs (e))) << f.key;
        else
            EXPECT_EQ (a, e) << f.key;
    }
}
} // namespace

TEST_F (PatchInstall, SetsEveryPatchParameterWithHostNotification)
{
    // The globals and the legacy LFO 2 switch hold non-default values that an
    // installation must not touch.
    processor->setFloatParameter ("output", 0.5f);
    processor->setBoolParameter ("tambrelMode", true);
    processor->setFloatParameter ("performanceMode", 3.0f);
    processor->setBoolParameter ("cpuSaver", true);
    processor->setBoolParameter ("lfo2Enabled", true);
    processor->prepareToPlay (48000.0, 256); // so that a block can show the hand-over

    // The recorder listens only during the installation, so the setup changes above are not
    // counted.
    NotificationRecorder recorder;
    processor->addListener (&recorder);
    const auto patch = makeEditedPatch();
    // A copy taken before the call, used below to show that applyPresetData leaves the caller's
    // record as it was.
    const auto callersCopy = patch;
    processor->applyPresetData (patch);
    processor->removeListener (&recorder);

    // One notification for each of the 190 installed parameters, none for the rest.
    std::vector<std::string> untouched;
    const auto& parameters = processor->getParameters();
    int notified = 0;
    // countByIndex's operator[] gives 0 for a parameter never reported, so every host index is
    // checked. No parameter may be notified twice, and the unnotified ones are collected in host
    // order.
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameters[i])->paramID.toStdString();
        const auto count = recorder.countByIndex[i];
        notified += count > 0 ? 1 : 0;
        EXPECT_LE (count, 1) << id;
        if (count == 0)
            untouched.push_back (id);
    }
    // 190 is the layout's 195 less the five listed next, which are the globals and the legacy
    // switch set before the installation.
    EXPECT_EQ (notified, 190);
    EXPECT_EQ (untouched,
               (std::vector<std::string>{"output", "lfo2Enabled", "tambrelMode", "cpuSaver", "performanceMode"}));

    // In the installation's own order, which is neither the host's nor the XML order.
    juce::StringArray installed;
    // Maps each reported index back to its ID, in the order the notifications arrived.
    for (const auto index : recorder.order)
        installed.add (dynamic_cast<juce::RangedAudioParameter*> (parameters[index])->paramID);
    const juce::String expectedOrder =
        "halvane drift tone motion depth width space air warmth morphMode chorusAmount ensembleAmount "
        "ensembleRate ensembleDepth ensembleSpread ensembleMix dimensionAmount dimensionRate dimensionDepth "
        "dimensionSpread dimensionTone dimensionMix reverbAmount sparkleAmount glowAmount sparkleColor "
        "sparkleMotion sparkleMix glowWarmth glowBloom glowMix waveType osc2WaveType osc1Coarse osc2Coarse "
        "pulseWidth pwmEnabled osc1Fine osc2Fine oscMix gain whiteNoiseMix pinkNoiseMix noiseColor "
        "noiseFilterCutoff unisonVoices unisonSpread unisonPhaseWidth unisonRandomPhaseEnabled glideTime "
        "attack decay sustain release velocityToAmp velocityToFilter cutoff resonance filterEnvAmount "
        "filterDrive filterKeyTrack filterMode filterModel filterSlope delayType delayTime delayFeedback "
        "delayMix chorusRate chorusDepth chorusMix reverbType reverbSize reverbDamp reverbMix lfo1Rate "
        "lfo1Depth lfo1Phase lfo1Smooth lfo1Bend lfo1Bias lfo1Shape lfo1Target lfo2Rate lfo2Depth lfo2Phase "
        "lfo2Smooth lfo2Bend lfo2Bias lfo2Shape lfo2Target matrix1Source matrix1Target matrix1Amount "
        "matrix2Source matrix2Target matrix2Amount matrix3Source matrix3Target matrix3Amount matrix4Source "
        "matrix4Target matrix4Amount matrix5Source matrix5Target matrix5Amount matrix6Source matrix6Target "
        "matrix6Amount matrix7Source matrix7Target matrix7Amount matrix8Source matrix8Target matrix8Amount "
        "matrix9Source matrix9Target matrix9Amount matrix10Source matrix10Target matrix10Amount "
        "matrix11Source matrix11Target matrix11Amount matrix12Source matrix12Target matrix12Amount lfo3Rate "
        "lfo3Depth lfo3Phase lfo3Smooth lfo3Bend lfo3Bias lfo3Shape env2Attack env2Decay env2Sustain "
        "env2Release env3Attack env3Decay env3Sustain env3Release env2Amount env2Rate env3Amount env3Rate "
        "auraCharacter auraAmount auraMorph auraRate harmonicGlowAmount harmonicTilt airTextureAmount "
        "airTextureColor internalMotion1 internalMotion2 internalMotion3 slowDriftAmount voiceVariation "
        "engine1Mode engine2Mode engine3Mode engine1Mix engine2Mix engine3Mix rnd1Rate rnd2Rate rnd3Rate "
        "rnd1Depth rnd2Depth rnd3Depth rnd1Smooth rnd2Smooth rnd3Smooth rnd1Bias rnd2Bias rnd3Bias "
        "filter1Mode filter2Mode filter3Mode infinite breathe chorus ensemble dimension reverb "
        "sparkleGlowEnabled delayEnabled filterBypass softClipEnabled";
    EXPECT_EQ (installed.joinIntoString (" "), expectedOrder);

    // The five untouched parameters still hold the values set before the installation.
    EXPECT_FLOAT_EQ (parameter ("output"), 0.5f);
    EXPECT_EQ (parameter ("tambrelMode"), 1.0f);
    EXPECT_EQ (parameter ("performanceMode"), 3.0f);
    EXPECT_EQ (parameter ("cpuSaver"), 1.0f);
    EXPECT_EQ (parameter ("lfo2Enabled"), 1.0f);

    // The installed copy is limited; the caller's record is not.
    expectSamePatch (patch, callersCopy);
    EXPECT_EQ (patch.whiteNoiseMix, 0.3f);
    EXPECT_EQ (patch.matrixTarget[2], 16);

    const auto& running = processor->getRunningPatch();
    // The noise cap brought the installed white noise mix down from 0.3 to 0.05. A patch installed
    // this way is not a numbered preset: its index is -1 and it is not a factory preset.
    EXPECT_EQ (running.whiteNoiseMix, 0.05f);
    EXPECT_EQ (running.name, "Night Glass");
    EXPECT_EQ (processor->getCurrentPresetIndex(), -1);
    EXPECT_FALSE (processor->isCurrentPresetFactory());
    EXPECT_EQ (processor->captureCurrentPresetData().seed, -77);

    // The next block starts the patch afresh (once): it takes the seed and runs
    // the patch with LFO 2 on.
    EXPECT_TRUE (corvessa::test::nextBlockStartsAfresh (*processor));
    EXPECT_FALSE (corvessa::test::nextBlockStartsAfresh (*processor));
    EXPECT_EQ (running.seed, -77);
    EXPECT_TRUE (running.lfo2Enabled);
}

// Hosts hear of an installation's parameters in its stated order: the macros
// first, the routes right after the second LFO's target, the switches last.
TEST_F (PatchInstall, HostsHearOfTheParametersInTheStatedOrder)
{
    NotificationRecorder recorder;
    processor->addListener (&recorder);
    processor->applyPresetData (makeEditedPatch());
    processor->removeListener (&recorder);

    std::vector<juce::String> heard;
    for (const auto index : recorder.order)
        heard.push_back (dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[index])->paramID);
    ASSERT_EQ (heard.size(), 190u);

    // Position of an ID among the notifications. An ID never heard gives 190, the list's size,
    // which matches none of the places below.
    const auto position = [&heard] (const char* id)
    { return (int) (std::find (heard.begin(), heard.end(), juce::String (id)) - heard.begin()); };

    // The routes take the 36 places from 91 to 126, three for each of the twelve matrix slots,
    // between lfo2Target at 90 and lfo3Rate at 127.
    const std::pair<const char*, int> places[] = {
        {"halvane", 0},        {"warmth", 8},           {"morphMode", 9},      {"chorusAmount", 10},
        {"reverbAmount", 22},  {"sparkleAmount", 23},   {"glowAmount", 24},    {"sparkleColor", 25},
        {"waveType", 31},      {"lfo2Target", 90},      {"matrix1Source", 91}, {"matrix1Target", 92},
        {"matrix1Amount", 93}, {"matrix12Amount", 126}, {"lfo3Rate", 127},     {"auraCharacter", 146},
        {"engine1Mode", 159},  {"filter1Mode", 177},    {"infinite", 180},     {"softClipEnabled", 189},
    };
    for (const auto& [id, place] : places)
        EXPECT_EQ (position (id), place) << id;
}

TEST_F (PatchInstall, ParametersTakeTheInstalledValues)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        std::function<void (PresetData&)> edit;
        std::vector<std::pair<const char*, float>> expectedParameters;
    };

    // Each case edits a fresh default PresetData, so each installation also undoes what the
    // previous case changed. Worked values: 0.12345 snaps to halvane's 0.001 grid as 0.123, 50000
    // Hz clamps to cutoff's 20000, NaN becomes cutoff's default 3200, reverbType 40 clamps to 5
    // (the last of six types), and both noise amounts are capped at 0.05.
    const std::vector<Case> cases{
        {"float", [] (PresetData& p) { p.halvane = 0.7f; }, {{"halvane", 0.7f}}},
        {"float off its step", [] (PresetData& p) { p.halvane = 0.12345f; }, {{"halvane", 0.123f}}},
        {"float over range", [] (PresetData& p) { p.cutoff = 50000.0f; }, {{"cutoff", 20000.0f}}},
        {"NaN float", [] (PresetData& p) { p.cutoff = nan; }, {{"cutoff", 3200.0f}}},
        {"rate snapping", [] (PresetData& p) { p.lfo1Rate = 5.00075f; }, {{"lfo1Rate", 5.0008f}}},
        {"choice", [] (PresetData& p) { p.morphMode = 3; }, {{"morphMode", 3.0f}}},
        {"choice over range", [] (PresetData& p) { p.reverbType = 40; }, {{"reverbType", 5.0f}}},
        {"integer",
         [] (PresetData& p)
         {
             p.osc1Coarse = -12;
             p.unisonVoices = 9;
         },
         {{"osc1Coarse", -12.0f}, {"unisonVoices", 9.0f}}},
        {"boolean",
         [] (PresetData& p)
         {
             p.chorus = false;
             p.infinite = true;
         },
         {{"chorus", 0.0f}, {"infinite", 1.0f}}},
        {"noise cap",
         [] (PresetData& p)
         {
             p.whiteNoiseMix = 0.3f;
             p.airTextureAmount = 0.9f;
         },
         {{"whiteNoiseMix", 0.05f}, {"airTextureAmount", 0.05f}}},
        {"route",
         [] (PresetData& p)
         {
             // Target 50 is installed as given, negative amount included. Routes to targets 16 and
             // 51 are cleared to source 0, target 0 and amount 0. Even an unedited patch has route
             // 8 cleared, while route 9 keeps its target 52.
             p.matrixSource[1] = 20;
             p.matrixTarget[1] = 50;
             p.matrixAmount[1] = -0.25f;
         },
         {{"matrix2Source", 20.0f}, {"matrix2Target", 50.0f}, {"matrix2Amount", -0.25f}}},
        {"noise route",
         [] (PresetData& p) { p.matrixTarget[2] = 16; },
         {{"matrix3Source", 0.0f}, {"matrix3Target", 0.0f}, {"matrix3Amount", 0.0f}}},
        {"Heat route",
         [] (PresetData& p) { p.matrixTarget[3] = 51; },
         {{"matrix4Source", 0.0f}, {"matrix4Target", 0.0f}, {"matrix4Amount", 0.0f}}},
        {"default route 8",
         [] (PresetData&) {},
         {{"matrix8Source", 0.0f}, {"matrix8Target", 0.0f}, {"matrix8Amount", 0.0f}, {"matrix9Target", 52.0f}}},
        {"legacy target", [] (PresetData& p) { p.lfo1Target = 5; }, {{"lfo1Target", 5.0f}}},
    };

    for (const auto& c : cases)
    {
        PresetData patch;
        c.edit (patch);
        processor->applyPresetData (patch);

        for (const auto& [id, expected] : c.expectedParameters)
            EXPECT_NEAR (parameter (id), expected, 1.0e-4f) << c.what << ": " << id;
    }
}

TEST_F (PatchInstall, CaptureReturnsWhatTheParametersHold)
{
    const auto patch = makeEditedPatch();
    processor->applyPresetData (patch);

    // Right after the installation: the installed patch, limited, with the
    // legacy values of a running patch and the installed seed.
    auto expected = patch;
    // Built the way the processor treats an installation: noise amounts limited, both legacy LFO
    // targets read back as 0, and LFO 2 reported on. The lfo1Target parameter itself still holds
    // an installed 5, as the legacy target case above shows.
    corvessa::enforcePresetNoiseAmountLimit (expected);
    expected.lfo1Target = 0;
    expected.lfo2Target = 0;
    expected.lfo2Enabled = true;
    expectSamePatch (processor->captureCurrentPresetData(), expected);

    // Knob moves with no audio block since: every field shows the new value,
    // the ones only the audio callback used to copy included.
    const std::vector<std::pair<const char*, float>> moves{
        {"halvane", 0.2f},      {"pulseWidth", 0.8f},      {"attack", 7.25f},         {"cutoff", 555.0f},
        {"lfo1Rate", 0.5f},     {"env3Release", 3.0f},     {"waveType", 2.0f},        {"unisonVoices", 3.0f},
        {"filterBypass", 1.0f}, {"matrix12Target", 30.0f}, {"matrix12Amount", -0.5f}, {"rnd2Bias", 0.9f},
    };

    // Host moves in real units, with choices and integers given as whole numbers; a block is
    // deliberately not run before the capture.
    for (const auto& [id, value] : moves)
        moveKnob (id, value);

    const auto captured = processor->captureCurrentPresetData();
    for (const auto& [id, value] : moves)
        EXPECT_NEAR (fieldValue (captured, id), value, 1.0e-5f) << id;

    // A route to a noise target set by hand plays, but is not captured.
    moveKnob ("matrix12Target", 15.0f);
    playOneBlock();
    // Route slot 12 is index 11 in the patch arrays. After the block the running patch plays
    // target 15, while the capture shows 0 and keeps the installed seed -77.
    EXPECT_EQ (processor->getRunningPatch().matrixTarget[11], 15);
    EXPECT_EQ (processor->captureCurrentPresetData().matrixTarget[11], 0);
    EXPECT_EQ (processor->captureCurrentPresetData().seed, -77);
}

TEST_F (PatchInstall, NonFiniteParameterValuesReachThePatchAsDefaults)
{
    const char* ids[] = {"cutoff", "unisonVoices", "matrix1Amount", "reverbMix"};
    // Each parameter is first set away from its default, to real 0, clamped into range where the
    // range starts higher. This way the defaults seen after the NaN cannot be values left in
    // place.
    for (const char* id : ids)
        moveKnob (id, 0.0f);

    // A host can hand a parameter any normalised value, NaN included.
    for (const char* id : ids)
        processor->apvts.getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    // After one block the running patch holds each parameter's layout default: cutoff 3200, four
    // voices, a route 1 amount of 0.3 and a reverb mix of 0.32. The capture reports the default
    // cutoff as well.
    playOneBlock();
    const auto& running = processor->getRunningPatch();
    EXPECT_EQ (running.cutoff, 3200.0f);
    EXPECT_EQ (running.unisonVoices, 4);
    EXPECT_FLOAT_EQ (running.matrixAmount[0], 0.3f);
    EXPECT_FLOAT_EQ (running.reverbMix, 0.32f);
    EXPECT_EQ (processor->captureCurrentPresetData().cutoff, 3200.0f);

    // Setting a parameter from a non-finite value gives its default too.
    processor->setFloatParameter ("cutoff", std::numeric_limits<float>::infinity());
    EXPECT_EQ (parameter ("cutoff"), 3200.0f);
}

TEST_F (PatchInstall, ParameterHelpersByIdentifier)
{
    // getBoolParameter reads any parameter as true from 0.5 up: halvane at 0.5 reads true and at
    // 0.499 reads false.
    moveKnob ("halvane", 0.5f);
    EXPECT_TRUE (processor->getBoolParameter ("halvane", false));
    moveKnob ("halvane", 0.499f);
    EXPECT_FALSE (processor->getBoolParameter ("halvane", true));

    // An unknown ID returns the fallback given, and setting one changes nothing a capture can see.
    EXPECT_EQ (processor->getFloatParameter ("noSuchParameter", 0.25f), 0.25f);
    EXPECT_TRUE (processor->getBoolParameter ("noSuchParameter", true));

    const auto before = processor->captureCurrentPresetData();
    processor->setFloatParameter ("noSuchParameter", 1.0f);
    processor->setBoolParameter ("noSuchParameter", true);
    expectSamePatch (processor->captureCurrentPresetData(), before);

    // Set through the helper, 0.6666 snaps to resonance's 0.001 grid as 0.667.
    processor->setFloatParameter ("resonance", 0.6666f);
    EXPECT_NEAR (parameter ("resonance"), 0.667f, 1.0e-6f);
    processor->setBoolParameter ("breathe", true);
    EXPECT_TRUE (processor->getBoolParameter ("breathe", false));
}
} // namespace patchInstallTest
