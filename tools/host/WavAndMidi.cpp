#include "WavAndMidi.h"
