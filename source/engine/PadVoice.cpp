/*
 * Returns a voice to idle, with its envelopes and filters reset, or starts its release, which
 * closes the gate and moves every envelope into its release stage.
 */
#include "PadVoice.h"

namespace corvessa
{

void PadVoice::reset()
{
    note = -1;
    velocity = 0.0f;
    active = false;
    releasing = false;
    gate = false;
    level = 0.0f;
    ampEnvelope.reset();
    filterEnvelope.reset();
    morphEnvelope.reset();
    filterA.reset();
    filterB.reset();
}

void PadVoice::release()
{
    releasing = true;
    gate = false;
    ampEnvelope.noteOff();
    filterEnvelope.noteOff();
    morphEnvelope.noteOff();
}

} // namespace corvessa
