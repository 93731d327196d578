#include "core/Expr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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

TEST(ExprTest, NullTextGivesZeroAndSetsTheErrorFlag) {
    tqExprError = 0;
    EXPECT_EQ(tqEvalInt("1+2"), 3);
    EXPECT_EQ(tqEvalInt(""), 0);
    EXPECT_EQ(tqExprError, 0) << "only a null text is an error";
    EXPECT_EQ(tqEvalInt(nullptr), 0);
    EXPECT_EQ(tqExprError, 1);
    tqExprError = 0;
    EXPECT_EQ(tqEvalFloat(nullptr), 0.0);
    EXPECT_EQ(tqExprError, 1);
    EXPECT_EQ(tqEvalFloat("2"), 2.0);
    EXPECT_EQ(tqExprError, 1) << "nothing clears the flag";
    tqExprError = 0;
}

TEST(ExprTest, ApplyStepsAndUnknownOperators) {
    const struct {
        int a, b, op, expected;
    } cases[] = {
        {5, 3, 0, 8},
        {5, 3, 1, 2},
        {5, 3, 2, 15},
        {7, 2, 3, 3},
        {7, 0, 3, 7},
        {5, 3, 9, 8},
        {5, 3, -1, 8},
        {kIntMax, 1, 0, kIntMin},
        {kIntMin, 1, 1, kIntMax},
        {kIntMin, -1, 3, kIntMin},
        {65536, 65536, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tqApplyInt(c.a, c.b, c.op), c.expected) << c.a << " op" << c.op << " " << c.b;
    }
    EXPECT_EQ(tqApplyFloat(1.5, 0.5, 1), 1.0);
    EXPECT_EQ(tqApplyFloat(1.5, 2.0, 2), 3.0);
    EXPECT_EQ(tqApplyFloat(1.5, 0.0, 3), 1.5);
    EXPECT_EQ(tqApplyFloat(1.5, 2.0, 7), 3.5);
}
