#pragma once

#include "engine/PadEngine.h"
#include "engine/voice/MorphBank.h"

#include <atomic>

namespace corvessa::test
{

// A sound engine on its own: a patch record it reads, a performance mode the
// test sets, and no processor, parameter tree or user folder. The macro
// parameters are left null, so the engine reads them from the patch.
struct EngineHarness
{
    PresetData patch;
    std::atomic<float> performanceMode{(float) performanceOptimal};
    PadEngine engine{PadEngine::Inputs{patch, {}, &performanceMode, nullptr}};

    explicit EngineHarness (double sampleRate = 48000.0, int block = 512)
    {
        ensureMorphBankBuilt();
        prepare (sampleRate, block);
    }

    void prepare (double sampleRate, int block)
    {
        engine.prepare (sampleRate, block, 1);
        engine.syncTambrelEngineFromPad();
    }

    void setPerformanceMode (int mode) { performanceMode.store ((float) mode); }
};

} // namespace corvessa::test
