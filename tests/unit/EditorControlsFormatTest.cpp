// Readouts of the page knobs: every value style, with the rounding rules that
// decide the borderline cases (halves to even, the sign taken before or after
// rounding, the switch between units).
#include "editor/PageKnob.h"

#include <gtest/gtest.h>

namespace
{
using corvessa::PageKnob;

struct FormatCase
{
    PageKnob::ValueStyle style;
    double value;
    const char* text;
};

class PageKnobFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (PageKnobFormat, ReadsAsExpected)
{
    const auto& c = GetParam();
    EXPECT_EQ (PageKnob::formatValue (c.style, c.value), juce::String (c.text))
        << "style " << (int) c.style << " value " << c.value;
}

INSTANTIATE_TEST_SUITE_P (
    EveryStyle, PageKnobFormat,
    ::testing::Values (
        FormatCase { PageKnob::percent, 0.5, "50%" },
        FormatCase { PageKnob::percent, 0.125, "12%" }, // 12.5 rounds to the even neighbour
        FormatCase { PageKnob::percent, 0.0, "0%" },
        FormatCase { PageKnob::semitones, 3.0, "+3 st" },
        FormatCase { PageKnob::semitones, -2.0, "-2 st" },
        FormatCase { PageKnob::semitones, 0.5, "0 st" }, // rounds to 0: no plus sign
        FormatCase { PageKnob::semitones, 2.5, "+2 st" },
        FormatCase { PageKnob::cents, 0.04, "+0.0 ct" }, // the sign follows the unrounded value
        FormatCase { PageKnob::cents, 12.0, "+12.0 ct" },
        FormatCase { PageKnob::cents, -3.46, "-3.5 ct" },
        FormatCase { PageKnob::cents, 0.0, "0.0 ct" },
        FormatCase { PageKnob::frequency, 999.4, "999 Hz" },
        FormatCase { PageKnob::frequency, 1000.0, "1.00 kHz" },
        FormatCase { PageKnob::frequency, 3200.0, "3.20 kHz" },
        FormatCase { PageKnob::frequency, 12500.0, "12.5 kHz" },
        FormatCase { PageKnob::frequency, 20.0, "20 Hz" },
        FormatCase { PageKnob::time, 0.9994, "999 ms" },
        FormatCase { PageKnob::time, 0.9996, "1000 ms" },
        FormatCase { PageKnob::time, 1.0, "1.00 s" },
        FormatCase { PageKnob::time, 0.001, "1 ms" },
        FormatCase { PageKnob::time, 12.0, "12.00 s" },
        FormatCase { PageKnob::integer, 4.0, "4" },
        FormatCase { PageKnob::integer, 2.5, "2" },
        FormatCase { PageKnob::integer, 3.5, "4" },
        FormatCase { PageKnob::rate, 0.08, "0.080 Hz" },
        FormatCase { PageKnob::rate, 5.0008, "5.001 Hz" },
        FormatCase { PageKnob::reverbType, 0.0, "ROOM" },
        FormatCase { PageKnob::reverbType, 2.5, "HALL" }, // halves to even
        FormatCase { PageKnob::reverbType, 3.0, "PLATE" },
        FormatCase { PageKnob::reverbType, 7.0, "CLOUD" },
        FormatCase { PageKnob::reverbType, -1.0, "ROOM" },
        FormatCase { PageKnob::delayType, 2.0, "PING PONG" },
        FormatCase { PageKnob::delayType, 4.0, "DUB" },
        FormatCase { PageKnob::delayType, 9.0, "CLOUD" },
        FormatCase { PageKnob::bipolarPercent, -0.004, "0%" },
        FormatCase { PageKnob::bipolarPercent, 0.006, "+1%" },
        FormatCase { PageKnob::bipolarPercent, -0.5, "-50%" },
        FormatCase { PageKnob::bipolarPercent, 0.3, "+30%" },
        FormatCase { PageKnob::decimal, 0.5, "0.50" },
        FormatCase { PageKnob::decimal, 1.234, "1.23" },
        FormatCase { static_cast<PageKnob::ValueStyle> (42), 0.5, "0.50" })); // unknown styles read as decimals

} // namespace
