/*
 * Checks tqEvalInt and tqEvalFloat, which evaluate a text as a chain of operands and operators
 * strictly from left to right, without precedence. Each table pairs a text with its result and a
 * reason that is printed on failure. After an operand the evaluator looks for the next operator
 * character, so a sign can serve first as part of a number and then again as an operator; many of
 * the odd results below follow from that. The last test changes the process-wide locale and puts
 * it back before it checks anything.
 */
#include "core/Expr.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr int kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr int kIntMin = std::numeric_limits<std::int32_t>::min();

struct IntCase {
    const char* text;
    int expected;
    const char* why;
};

struct FloatCase {
    const char* text;
    double expected;
    const char* why;
};

} // namespace

// Signs after an operator count twice. "1*-2" multiplies 1 by the operand -2 to get -2, then meets
// the same minus as an operator and subtracts 2, giving -4. Results wrap at 32 bits, but an
// operand that is too large on its own saturates.
TEST(ExprTest, IntegerChainsRunLeftToRight) {
    const IntCase cases[] = {
        {"65", 65, "a plain number"},
        {"64+1", 65, "addition"},
        {"-5+3", -2, "a leading sign belongs to the first operand"},
        {"1/256", 0, "integer division truncates"},
        {"-7/2", -3, "toward zero"},
        {"7/0", 7, "division by zero leaves the accumulator"},
        {"2+3*4", 20, "no precedence"},
        {"1+-2", -3, "an operator after an operator is also the next sign"},
        {"1*-2", -4, "the sign is read twice"},
        {"", 0, "an empty text"},
        {"abc", 0, "no number"},
        {"  12", 12, "leading blanks are skipped"},
        {"5*", 5, "a trailing operator has no operand to apply"},
        {"12abc+3", 15, "an operand ends where the number does"},
        {"2147483647+1", kIntMin, "32-bit wrap-around"},
        {"-2147483648*-1", kIntMax, "the product wraps to INT_MIN, the sign step takes 1 more"},
        {"99999999999", kIntMax, "an out-of-range operand saturates"},
        {"-99999999999", kIntMin, "on both sides"},
        {"-2147483648/-1", kIntMax, "INT_MIN / -1 wraps to INT_MIN, minus 1 wraps again"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tqEvalInt(c.text), c.expected) << '"' << c.text << "\": " << c.why;
    }
}

// The double reading also hits signed exponents: "1e-3" is read as 0.001, then its minus is found
// again and 3 is subtracted, giving -2.999. "2.5e2" has no sign to find and stays 250.
TEST(ExprTest, FloatChainsRunLeftToRightInDouble) {
    const FloatCase cases[] = {
        {"0.25", 0.25, "a plain number"},
        {"1/4", 0.25, "a fraction"},
        {"3/8+1/16", 0.0859375, "(3/8 + 1) / 16"},
        {"1e-3", -2.999, "a signed exponent is split at its sign"},
        {"1e+3", 1003.0, "and read twice"},
        {"2.5e2", 250.0, "an unsigned exponent is one operand"},
        {"1/3", 1.0 / 3.0, "double precision"},
        {"7/0", 7.0, "division by zero leaves the accumulator"},
        {"x", 0.0, "no number"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(tqEvalFloat(c.text), c.expected) << '"' << c.text << "\": " << c.why;
    }
}

// Operands are decimal numbers only, read alike on every C library and in
// every locale: what strtod reads beyond that must count as no number.
TEST(ExprTest, FloatOperandsAreDecimalOnly) {
    const FloatCase cases[] = {
        {"0x10", 0.0, "a hexadecimal prefix ends the number at the 0"},
        {"0x1p-2", -2.0, "0, then minus the operand 2"},
        {"inf", 0.0, "infinity is no number"},
        {"INF-1", -1.0, "0 - 1"},
        {"nan", 0.0, "nor is nan"},
        {"infinity+2", 2.0, "0 + 2"},
        {"1.", 1.0, "a point without decimals"},
        {".5", 0.5, "decimals without an integer part"},
        {"-.5", -0.5, "signed"},
        {" \t2.5", 2.5, "leading white space"},
        {"+2.5", 2.5, "a leading plus sign"},
        {".", 0.0, "a lone point is no number"},
        {"1e", 1.0, "an exponent needs digits"},
        {"2E2", 200.0, "a capital E"},
        {"1.5e2x", 150.0, "the number ends at the x"},
        {"0.1", 0.1, "correctly rounded"},
        {"123456789012345678901234567890", 1.2345678901234568e29, "many digits"},
        {"000.000123", 0.000123, "leading zeros"},
        {"1e400", HUGE_VAL, "an overflow is HUGE_VAL"},
        {"-1e400", -HUGE_VAL, "with its sign"},
        {"1e-400", -400.0, "an underflowing operand is 0, then minus 400"},
    };
    for (const auto& c : cases) {
        // Exact comparison, unlike the few units of tolerance that EXPECT_DOUBLE_EQ allows,
        // because the operands here must come out correctly rounded to the last bit.
        EXPECT_EQ(tqEvalFloat(c.text), c.expected) << '"' << c.text << "\": " << c.why;
    }
}

TEST(ExprTest, FloatOperandsIgnoreTheLocale) {
    // A user program that sets a locale with a decimal comma still reads
    // tables and properties the same way.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because later setlocale calls may overwrite the text that the returned
    // pointer refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "fr_FR.UTF-8"}) {
        // Locale names differ between systems, so a name counts only if it can be set and really
        // uses a comma.
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::localeconv()->decimal_point[0] == ',') {
            comma = true;
            break;
        }
    }
    const double point = tqEvalFloat("0.25");
    const double withComma = tqEvalFloat("1,5");
    // Restored before the skip and the checks, so that no way out of the test leaves the changed
    // locale to later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(point, 0.25);
    // The comma ends the number at 1, and the 5 after it has no operator, so it is not applied. A
    // reader that followed the locale would give 1.5.
    EXPECT_EQ(withComma, 1.0);
}
