#pragma once

#include "MatrixTables.h"
#include "ParameterList.h"

#include <juce_core/juce_core.h>

#include <array>

namespace corvessa
{

// One sound: the running patch, every factory and user preset and every preset
// file. Each numeric field mirrors the parameter of the same identifier in the
// parameter's own units (choices as indices). The output level, the classic
// switch and the performance mode are global settings and have no field here.
// The fields and their defaults are those of ParameterList.h, in its order.
struct PresetData
{
#define CORVESSA_TEXT_MEMBER(member, defaultValue, xml) juce::String member{defaultValue};
#define CORVESSA_SEED_MEMBER(member, defaultValue, xml) juce::int64 member = defaultValue;
#define CORVESSA_FIELD_MEMBER(type, member, defaultValue, ...) type member = defaultValue;
#define CORVESSA_ROUTES_MEMBER(type, member, defaults) std::array<type, numMatrixRoutes> member = defaults;

    CORVESSA_PATCH_FIELDS (CORVESSA_TEXT_MEMBER, CORVESSA_SEED_MEMBER, CORVESSA_FIELD_MEMBER, CORVESSA_ROUTES_MEMBER)

#undef CORVESSA_TEXT_MEMBER
#undef CORVESSA_SEED_MEMBER
#undef CORVESSA_FIELD_MEMBER
#undef CORVESSA_ROUTES_MEMBER
};

} // namespace corvessa
