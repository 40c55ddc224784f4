#pragma once

#include <atomic>

namespace corvessa
{

class PadEngine;
struct EffectFrame;
struct PresetData;

// The effect parameters the effect frame reads raw every block, resolved once.
struct EffectParameterPointers
{
    std::atomic<float>* chorusAmount = nullptr;
    std::atomic<float>* ensembleAmount = nullptr;
    std::atomic<float>* dimensionAmount = nullptr;
    std::atomic<float>* reverbAmount = nullptr;
    std::atomic<float>* chorus = nullptr;
    std::atomic<float>* ensemble = nullptr;
    std::atomic<float>* dimension = nullptr;
    std::atomic<float>* reverb = nullptr;
};

// The frame the effects chain hears this block in `performanceMode`: the
// switches and amounts from their raw parameters where they are resolved (the
// patch's otherwise), and the routes' amounts from the modulation sources and,
// when a route reads them, the engine's sounding voices.
EffectFrame buildEffectFrame (int performanceMode, const EffectParameterPointers& parameters, const PresetData& patch,
                              const PadEngine& engine);

} // namespace corvessa
