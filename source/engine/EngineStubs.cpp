// Engine operations not built yet: each is replaced by its own source file.
#include "processor/PluginProcessor.h"

