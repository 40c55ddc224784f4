#pragma once

// The matrix tables live with the engine that runs the routes.
#include "engine/modulation/MatrixTables.h"
