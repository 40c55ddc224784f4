#pragma once

#include <array>
#include <type_traits>
#include <utility>

// The three LFO phases (fractions of a cycle) for the previews' live markers,
// read from the processor's LFO phase snapshot. The read is resolved at
// compile time, so the page builds (with its markers resting at phase 0) with
// a processor that does not publish the phases.
namespace corvessa
{

template <typename Processor, typename = void> struct PublishesLfoPhases : std::false_type
{
};

template <typename Processor>
struct PublishesLfoPhases<Processor, std::void_t<decltype (std::declval<const Processor&>().getLfoPhaseSnapshot())>>
    : std::true_type
{
};

template <typename Processor> std::array<float, 3> readLfoPhases (const Processor& processor)
{
    std::array<float, 3> phases{};

    if constexpr (PublishesLfoPhases<Processor>::value)
    {
        const auto snapshot = processor.getLfoPhaseSnapshot();

        for (size_t k = 0; k < phases.size(); ++k)
            phases[k] = snapshot.phases[k];
    }

    return phases;
}

} // namespace corvessa
