#pragma once

#include <atomic>

namespace corvessa
{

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

} // namespace corvessa
