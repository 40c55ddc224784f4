/*
 * Builds two tables at compile time from the CORVESSA_PATCH_FIELDS and CORVESSA_MATRIX_ROUTES
 * macro lists. The first maps each preset field to its XML key and PresetData member. The second
 * gives the order in which installing a patch sets the parameters. Each entry goes to its declared
 * position, and static_asserts prove every slot is taken. The remaining functions find a field by
 * key and convert between a field's typed member and the float a parameter carries, replacing
 * non-finite values, rounding and clamping on the way in.
 */
#include "PresetFields.h"

#include "ParameterTable.h"

#include <cmath>

namespace corvessa
{

namespace
{
// Each helper sets the kind and rule and fills only the member pointer matching that kind; the
// kind tells readers which pointer to use.
constexpr PresetField textField (const char* key, juce::String PresetData::*member)
{
    PresetField f{key, PresetFieldKind::text, PresetFieldRule::plain};
    f.text = member;
    return f;
}

constexpr PresetField seedField (const char* key, juce::int64 PresetData::*member)
{
    PresetField f{key, PresetFieldKind::seed, PresetFieldRule::plain};
    f.seed = member;
    return f;
}

constexpr PresetField parameterField (const char* key, float PresetData::*member, PresetFieldRule rule)
{
    PresetField f{key, PresetFieldKind::real, rule};
    f.real = member;
    return f;
}

constexpr PresetField parameterField (const char* key, int PresetData::*member, PresetFieldRule rule)
{
    PresetField f{key, PresetFieldKind::integer, rule};
    f.integer = member;
    return f;
}

constexpr PresetField parameterField (const char* key, bool PresetData::*member, PresetFieldRule rule)
{
    PresetField f{key, PresetFieldKind::boolean, rule};
    f.boolean = member;
    return f;
}

// A route's source and target each live in one array member shared by all routes; route picks the
// element, counting from 0.
constexpr PresetField routeIntegerField (const char* key, std::array<int, numMatrixRoutes> PresetData::*member,
                                         int route)
{
    PresetField f{key, PresetFieldKind::integer, PresetFieldRule::route};
    f.integerRoute = member;
    f.route = route;
    return f;
}

// Every route amount points at the same matrixAmount array, told apart only by route; its route
// rule clamps stored values to -1..1.
constexpr PresetField routeAmountField (const char* key, int route)
{
    PresetField f{key, PresetFieldKind::real, PresetFieldRule::route};
    f.realRoute = &PresetData::matrixAmount;
    f.route = route;
    return f;
}

// The field table in XML order, each entry put at its declared position; the
// key is the member's own name, so a key and its field cannot drift apart.
constexpr std::array<PresetField, numPresetFields> makePresetFields()
{
    // Value-initialised, so a slot no macro fills keeps a null key, which the assert below
    // catches.
    std::array<PresetField, numPresetFields> fields{};

// XML positions count from 1, hence the -1 when indexing.
#define CORVESSA_TEXT(member, defaultValue, xml) fields[xml - 1] = textField (#member, &PresetData::member);
#define CORVESSA_SEED(member, defaultValue, xml) fields[xml - 1] = seedField (#member, &PresetData::member);
#define CORVESSA_FIELD(type, member, defaultValue, xml, install, parameter, rule, ...)                                 \
    fields[xml - 1] = parameterField (#member, &PresetData::member, PresetFieldRule::rule);
// Route arrays get no entry of their own; each route's three parts are placed separately below.
#define CORVESSA_ROUTES(...)
// Each route takes three consecutive XML positions (source, target, amount): route 1 sits at
// firstRouteXmlPosition through +2, and route 2 at +3 through +5.
#define CORVESSA_ROUTE(n)                                                                                              \
    fields[firstRouteXmlPosition + 3 * (n - 1) - 1] =                                                                  \
        routeIntegerField ("matrix" #n "Source", &PresetData::matrixSource, n - 1);                                    \
    fields[firstRouteXmlPosition + 3 * (n - 1)] =                                                                      \
        routeIntegerField ("matrix" #n "Target", &PresetData::matrixTarget, n - 1);                                    \
    fields[firstRouteXmlPosition + 3 * (n - 1) + 1] = routeAmountField ("matrix" #n "Amount", n - 1);

    CORVESSA_PATCH_FIELDS (CORVESSA_TEXT, CORVESSA_SEED, CORVESSA_FIELD, CORVESSA_ROUTES)
    CORVESSA_MATRIX_ROUTES (CORVESSA_ROUTE)

#undef CORVESSA_TEXT
#undef CORVESSA_SEED
#undef CORVESSA_FIELD
#undef CORVESSA_ROUTES
#undef CORVESSA_ROUTE

    return fields;
}

constexpr auto presetFields = makePresetFields();

// A missing or misnumbered field leaves a slot with a null key and fails the build.
static_assert (isEveryPositionFilled (presetFields, [] (const PresetField& field) { return field.key != nullptr; }),
               "every XML position holds exactly one field");

// Indices into the field table in the order installing a patch sets its parameters.
constexpr std::array<int, numInstalledPresetFields> makeInstallOrder()
{
    std::array<int, numInstalledPresetFields> order{};

    // -1 marks an unplaced slot, so the assert below can catch a gap.
    for (auto& index : order)
        index = -1;

    // Positions count from 1; 0 is a field that is never installed.
    const auto place = [&order] (int install, int xml)
    {
        // Fields with install position 0 are skipped and never set when a patch is installed.
        if (install > 0)
            order[(size_t) (install - 1)] = xml - 1;
    };

#define CORVESSA_IGNORE(...)
#define CORVESSA_FIELD(type, member, defaultValue, xml, install, ...) place (install, xml);
// Routes keep the same three-part layout in both tables, so part 0, 1 and 2 land at matching
// install and XML offsets.
#define CORVESSA_ROUTE(n)                                                                                              \
    for (int part = 0; part < 3; ++part)                                                                               \
        place (firstRouteInstallPosition + 3 * (n - 1) + part, firstRouteXmlPosition + 3 * (n - 1) + part);

    CORVESSA_PATCH_FIELDS (CORVESSA_IGNORE, CORVESSA_IGNORE, CORVESSA_FIELD, CORVESSA_IGNORE)
    CORVESSA_MATRIX_ROUTES (CORVESSA_ROUTE)

#undef CORVESSA_IGNORE
#undef CORVESSA_FIELD
#undef CORVESSA_ROUTE

    return order;
}

constexpr auto installOrder = makeInstallOrder();

static_assert (isEveryPositionFilled (installOrder, [] (int index) { return index >= 0; }),
               "every install position names exactly one field");
} // namespace

const std::array<PresetField, numPresetFields>& getPresetFields() { return presetFields; }

const std::array<int, numInstalledPresetFields>& getPresetFieldInstallOrder() { return installOrder; }

// A linear scan over the table; an unknown key gives nullptr.
const PresetField* findPresetField (juce::StringRef key) noexcept
{
    for (const auto& field : presetFields)
        if (key == juce::StringRef (field.key))
            return &field;

    return nullptr;
}

float getPresetFieldParameterValue (const PresetData& preset, const PresetField& field) noexcept
{
    // Integers are widened and booleans become 1 or 0; text and seed have no parameter and read as
    // 0.
    switch (field.kind)
    {
        case PresetFieldKind::real:
            return field.realIn (preset);
        case PresetFieldKind::integer:
            return (float) field.integerIn (preset);
        case PresetFieldKind::boolean:
            return field.booleanIn (preset) ? 1.0f : 0.0f;
        case PresetFieldKind::text:
        case PresetFieldKind::seed:
            break;
    }

    return 0.0f;
}

void storePresetFieldParameterValue (PresetData& preset, const PresetField& field, float realValue,
                                     const ParameterBounds& bounds) noexcept
{
    // The legacy fields drive nothing; the running patch holds fixed values.
    if (field.rule == PresetFieldRule::legacyZero)
    {
        // Legacy integer fields are forced to 0 and legacy booleans to true, whatever value
        // arrives.
        field.integerIn (preset) = 0;
        return;
    }

    if (field.rule == PresetFieldRule::legacyAlwaysOn)
    {
        field.booleanIn (preset) = true;
        return;
    }

    // A host or a broken automation lane can push NaN or infinity into a
    // parameter; the sound engine must never see it.
    const auto value = std::isfinite (realValue) ? realValue : bounds.defaultValue;

    switch (field.kind)
    {
        case PresetFieldKind::real:
            // Route amounts clamp to -1..1; other real values pass through as given.
            field.realIn (preset) = field.rule == PresetFieldRule::route ? juce::jlimit (-1.0f, 1.0f, value) : value;
            break;

        // Rounding is half-even, then the value is clamped to the integer span inside the bounds:
        // with bounds 1..16, 4.5 gives 4, 5.5 gives 6 and 20 gives 16.
        case PresetFieldKind::integer:
            // Choice indices and integer steps; the range keeps a unison count
            // of 0.4 at one copy and a route target inside the target table.
            field.integerIn (preset) = juce::jlimit ((int) std::ceil (bounds.minimum),
                                                     (int) std::floor (bounds.maximum), roundHalfEven (value));
            break;

        case PresetFieldKind::boolean:
            // Anything at or above 0.5 is on, so 0.5 itself counts as on.
            field.booleanIn (preset) = value >= 0.5f;
            break;

        case PresetFieldKind::text:
        case PresetFieldKind::seed:
            break;
    }
}

} // namespace corvessa
