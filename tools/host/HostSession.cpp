#include "HostSession.h"
