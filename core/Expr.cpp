#include "core/Expr.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

std::int32_t tqExprError = 0;

namespace {

// atol's reading of an operand, fixed at 32 bits on every platform: out of
// range values saturate, as a 32-bit strtol does.
int ReadInt(const char* s) {
    const long long v = std::strtoll(s, nullptr, 10);
    if (v > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<int>(v);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// atof's reading of an operand, limited to the decimal form: white space, a
// sign, digits with an optional point, an optional exponent. Hexadecimal
// floats, "inf" and "nan" read as no number (0), and the point is always '.',
// whatever the locale, so both targets read every text alike.
double ReadFloat(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) {
        ++s;
    }
    const bool negative = *s == '-';
    if (*s == '+' || *s == '-') {
        ++s;
    }
    const char* const start = s;
    long long leadExponent = 0; // decimal exponent of the first non-zero digit, when out of range
    bool seenNonZero = false;
    bool seenPoint = false;
    bool anyDigit = false;
    for (;; ++s) {
        if (IsDigit(*s)) {
            anyDigit = true;
            seenNonZero = seenNonZero || *s != '0';
            if (seenNonZero && !seenPoint) {
                ++leadExponent;
            } else if (!seenNonZero && seenPoint) {
                --leadExponent;
            }
        } else if (*s == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit) {
        return 0.0;
    }
    long long exponent = 0;
    if ((*s == 'e' || *s == 'E') &&
        (IsDigit(s[1]) || ((s[1] == '+' || s[1] == '-') && IsDigit(s[2])))) {
        const char* e = s + 1;
        const bool negativeExponent = *e == '-';
        if (*e == '+' || *e == '-') {
            ++e;
        }
        for (; IsDigit(*e); ++e) {
            if (exponent < 1000000000LL) {
                exponent = exponent * 10 + (*e - '0');
            }
        }
        exponent = negativeExponent ? -exponent : exponent;
        s = e;
    }
    double value = 0.0;
    if (std::from_chars(start, s, value).ec == std::errc::result_out_of_range) {
        // As strtod: an overflow is HUGE_VAL, an underflow 0, both signed.
        value = leadExponent + exponent > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

int OperatorAt(char c) {
    switch (c) {
    case '+':
        return 0;
    case '-':
        return 1;
    case '*':
        return 2;
    case '/':
        return 3;
    default:
        return -1;
    }
}

// Each operand is read from its start by the atol/atof rules, which stop
// where a number ends. A character right after an operator starts the next
// operand and is still checked as an operator itself, so 1+-2 is 1 + -2 - 2,
// and a signed exponent is read whole and then again: 1e-3 is 0.001 - 3.
template <class T, T (*Read)(const char*), T (*Apply)(T, T, int)> T Evaluate(const char* text) {
    if (text == nullptr) {
        tqExprError = 1;
        return T{};
    }
    T acc{};
    int current = 0;
    int next = 0;
    const char* operand = text;
    bool pending = false;
    if (*text != '\0') {
        for (const char* q = text + 1; *q != '\0'; ++q) {
            if (pending) {
                acc = Apply(acc, Read(operand), current);
                current = next;
                operand = q;
                pending = false;
            }
            const int op = OperatorAt(*q);
            if (op >= 0) {
                next = op;
                pending = true;
            }
        }
    }
    return Apply(acc, Read(operand), current);
}

} // namespace

int tqApplyInt(int a, int b, int op) {
    // Wrap-around in unsigned arithmetic: signed overflow must not trap.
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    switch (op) {
    case 1:
        return static_cast<int>(ua - ub);
    case 2:
        return static_cast<int>(ua * ub);
    case 3:
        if (b != 0) {
            // INT_MIN / -1 overflows; its wrapped value is INT_MIN itself.
            if (b == -1) {
                return static_cast<int>(0u - ua);
            }
            return a / b;
        }
        return static_cast<int>(ua + ub);
    default:
        return static_cast<int>(ua + ub);
    }
}

double tqApplyFloat(double a, double b, int op) {
    switch (op) {
    case 1:
        return a - b;
    case 2:
        return a * b;
    case 3:
        return b != 0.0 ? a / b : a + b;
    default:
        return a + b;
    }
}

int tqEvalInt(const char* text) {
    return Evaluate<int, ReadInt, tqApplyInt>(text);
}

double tqEvalFloat(const char* text) {
    return Evaluate<double, ReadFloat, tqApplyFloat>(text);
}
