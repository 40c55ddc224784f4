#include "processor/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace numberTextTest
{

namespace
{
constexpr auto inf = std::numeric_limits<double>::infinity();

// Texts the framework reads safely read exactly as it reads them; exponents
// of ten or more significant digits, which overflow the framework's reader,
// give the infinity or zero of their true value.
TEST (NumberText, ReadsAsTheFrameworkAndSurvivesEndlessExponents)
{
    struct Case
    {
        juce::String text;
        double expected;
        bool frameworkSafe;
    };

    const Case cases[] = {
        {"0.5", 0.5, true},
        {"  -2.5e3xyz", -2500.0, true},
        {".25E+2", 25.0, true},
        {"1e", 1.0, true},
        {"", 0.0, true},
        {"abc", 0.0, true},
        {"-inf", -inf, true},
        {"1e999999999", inf, true},
        {"1e-999999999", 0.0, true},
        {"1e0000000000000000003", 1000.0, true}, // leading zeros are not digits that count
        {"1e4294967296", inf, false},            // wraps to an exponent of 0 in an int
        {"-1e4294967297", -inf, false},
        {"3e-4294967296", 0.0, false},
        {"7.5e9999999999", inf, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.toStdString());

        const auto value = corvessa::parseNumberText (c.text);

        EXPECT_EQ (value, c.expected);

        if (c.frameworkSafe)
        {
            EXPECT_EQ (value, c.text.getDoubleValue());
        }

        EXPECT_EQ (corvessa::readNumber (juce::var (c.text)), value);
    }

    EXPECT_TRUE (std::isnan (corvessa::parseNumberText ("nan")));
    EXPECT_EQ (corvessa::readNumber (juce::var (0.125)), 0.125);
    EXPECT_EQ (corvessa::readNumber (juce::var (-7)), -7.0);
}
} // namespace
} // namespace numberTextTest
