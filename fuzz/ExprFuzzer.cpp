// tqEvalInt and tqEvalFloat on arbitrary tokens. Neither may trap (the
// integer chain wraps in 32 bits, INT_MIN / -1 included) nor flag an error
// for a real text. Where the two must agree they are compared: on digits
// joined by + - * with short operands and few operators, every double step
// is exact, so the integer result is the double one wrapped to 32 bits.
#include "core/Expr.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Operands of at most 3 digits and at most 4 operators keep every value
// below 999^5, well inside a double's 53 exact bits.
bool ChainsAgree(const std::string& text) {
    int operators = 0;
    int digitRun = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digitRun > 3) {
                return false;
            }
        } else if (c == '+' || c == '-' || c == '*') {
            digitRun = 0;
            ++operators;
        } else {
            return false;
        }
    }
    return operators <= 4;
}

std::int32_t Wrap32(double exact) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(exact))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A token is a zero-terminated text: it ends at the first zero byte.
    const auto* chars = reinterpret_cast<const char*>(data);
    const std::string text(chars, std::find(chars, chars + size, '\0'));
    tqExprError = 0;
    const int asInt = tqEvalInt(text.c_str());
    const double asFloat = tqEvalFloat(text.c_str());
    tqfuzz::Check(tqExprError == 0, "only a null text is an error");

    if (ChainsAgree(text)) {
        tqfuzz::Check(std::isfinite(asFloat) && asFloat == std::trunc(asFloat),
                      "an integer chain without division stays integral");
        tqfuzz::Check(asInt == Wrap32(asFloat), "the integer chain is the exact one wrapped");
    }
    return 0;
}
