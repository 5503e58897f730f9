/*
 * Checks the free text conversion helpers. Floats and ints written as text must not pick up the
 * global C++ locale's decimal comma or digit grouping. stdStringToInt reads the leading integer
 * and clamps at the int limits. stdStringToFloat reads the longest leading number, or throws
 * std::invalid_argument for text with no number and std::out_of_range for values beyond float.
 */
#include <gtest/gtest.h>

#include "TextConversions.h"

#include <climits>
#include <locale>
#include <stdexcept>

namespace
{
    // A locale that writes "," as the decimal point and groups digits, as many
    // host programs' users have.
    struct CommaNumbers : std::numpunct<char>
    {
        // Together these make a locale-aware stream write 1234567 as "1.234.567" and 1.5 as "1,5",
        // so the expected texts pass only if the converters ignore the global locale.
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    struct ScopedGlobalLocale
    {
        // std::locale::global returns the locale it replaced; that is kept here and put back by
        // the destructor, so later tests run under the earlier global locale.
        explicit ScopedGlobalLocale (const std::locale& locale) : previous (std::locale::global (locale)) {}
        ~ScopedGlobalLocale() { std::locale::global (previous); }
        std::locale previous;
    };
}

TEST (TextConversions, NumbersBecomeTextWhateverTheGlobalLocale)
{
    const ScopedGlobalLocale commaLocale (std::locale (std::locale::classic(), new CommaNumbers));

    // The expected texts keep six significant digits and switch to exponent form for very small
    // and large values: 1234567 becomes "1.23457e+06" and 0.00001 becomes "1e-05".
    const struct { float value; const char* text; } floats[] = {
        { 0.1f, "0.1" }, { 0.001f, "0.001" }, { 0.00001f, "1e-05" }, { 1234567.0f, "1.23457e+06" },
        { 1.5f, "1.5" }, { -2.0f, "-2" }, { 0.0f, "0" },
    };

    for (const auto& row : floats)
        EXPECT_EQ (floatToStdString (row.value), row.text) << row.value;

    const struct { int value; const char* text; } ints[] = {
        { 30, "30" }, { 0, "0" }, { -7, "-7" }, { 1234567, "1234567" }, { INT_MIN, "-2147483648" },
    };

    for (const auto& row : ints)
        EXPECT_EQ (intToStdString (row.value), row.text) << row.value;

    EXPECT_EQ (stdStringToInt ("1234"), 1234);
    EXPECT_EQ (stdStringToFloat ("1.5"), 1.5f);
}

TEST (TextConversions, TextToIntReadsTheLeadingNumberAndSaturates)
{
    // Leading white space and one sign are skipped and reading stops at the first non-digit, so
    // "2.7" gives 2. Text without leading digits gives 0, as in "- 3", and eleven-digit values
    // clamp to INT_MAX or INT_MIN.
    const struct { const char* text; int value; } rows[] = {
        { "60;", 60 }, { " 7x", 7 }, { "", 0 }, { "abc", 0 }, { "-12", -12 }, { "+5", 5 },
        { "2.7", 2 }, { "\t\r\n 3", 3 }, { "- 3", 0 },
        { "99999999999", INT_MAX }, { "-99999999999", INT_MIN },
    };

    for (const auto& row : rows)
        EXPECT_EQ (stdStringToInt (row.text), row.value) << '"' << row.text << '"';
}

TEST (TextConversions, TextToFloatReadsTheLongestNumberOrThrows)
{
    const struct { const char* text; float value; } rows[] = {
        { "1.5", 1.5f }, { "  0.1;", 0.1f }, { "-2e3x", -2000.0f }, { "+1", 1.0f }, { "3.", 3.0f }, { ".5", 0.5f },
    };

    for (const auto& row : rows)
        EXPECT_EQ (stdStringToFloat (row.text), row.value) << '"' << row.text << '"';

    // A sign with no digits, a lone exponent and a doubled sign hold no number to read.
    for (const auto* text : { "", "abc", " ;", "+-1", "-", "e5" })
        EXPECT_THROW (stdStringToFloat (text), std::invalid_argument) << '"' << text << '"';

    for (const auto* text : { "1e60", "-1e60" })
        EXPECT_THROW (stdStringToFloat (text), std::out_of_range) << '"' << text << '"';
}
