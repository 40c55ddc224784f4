// Patch and preset operations not built yet: each is replaced by its own source file.
#include "PluginProcessor.h"
