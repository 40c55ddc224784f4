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

const FormatCase formatCases[] = {
    {PageKnob::percent, 0.5, "50%"},
    {PageKnob::percent, 0.125, "12%"}, // 12.5 rounds to the even neighbour
    {PageKnob::percent, 0.0, "0%"},
    {PageKnob::semitones, 3.0, "+3 st"},
    {PageKnob::semitones, -2.0, "-2 st"},
    {PageKnob::semitones, 0.5, "0 st"}, // rounds to 0: no plus sign
    {PageKnob::semitones, 2.5, "+2 st"},
    {PageKnob::cents, 0.04, "+0.0 ct"}, // the sign follows the unrounded value
    {PageKnob::cents, 12.0, "+12.0 ct"},
    {PageKnob::cents, -3.46, "-3.5 ct"},
    {PageKnob::cents, 0.0, "0.0 ct"},
    {PageKnob::frequency, 999.4, "999 Hz"},
    {PageKnob::frequency, 1000.0, "1.00 kHz"},
    {PageKnob::frequency, 3200.0, "3.20 kHz"},
    {PageKnob::frequency, 12500.0, "12.5 kHz"},
    {PageKnob::frequency, 20.0, "20 Hz"},
    {PageKnob::time, 0.9994, "999 ms"},
    {PageKnob::time, 0.9996, "1000 ms"},
    {PageKnob::time, 1.0, "1.00 s"},
    {PageKnob::time, 0.001, "1 ms"},
    {PageKnob::time, 12.0, "12.00 s"},
    {PageKnob::integer, 4.0, "4"},
    {PageKnob::integer, 2.5, "2"},
    {PageKnob::integer, 3.5, "4"},
    {PageKnob::rate, 0.08, "0.080 Hz"},
    {PageKnob::rate, 5.0008, "5.001 Hz"},
    {PageKnob::reverbType, 0.0, "ROOM"},
    {PageKnob::reverbType, 2.5, "HALL"}, // halves to even
    {PageKnob::reverbType, 3.0, "PLATE"},
    {PageKnob::reverbType, 7.0, "CLOUD"},
    {PageKnob::reverbType, -1.0, "ROOM"},
    {PageKnob::delayType, 2.0, "PING PONG"},
    {PageKnob::delayType, 4.0, "DUB"},
    {PageKnob::delayType, 9.0, "CLOUD"},
    {PageKnob::bipolarPercent, -0.004, "0%"},
    {PageKnob::bipolarPercent, 0.006, "+1%"},
    {PageKnob::bipolarPercent, -0.5, "-50%"},
    {PageKnob::bipolarPercent, 0.3, "+30%"},
    {PageKnob::decimal, 0.5, "0.50"},
    {PageKnob::decimal, 1.234, "1.23"},
    {static_cast<PageKnob::ValueStyle> (42), 0.5, "0.50"}, // unknown styles read as decimals
};

INSTANTIATE_TEST_SUITE_P (EveryStyle, PageKnobFormat, ::testing::ValuesIn (formatCases));

} // namespace
