// Left-to-right numeric expressions: a token is a chain of operands joined
// by + - * /, applied strictly in order with no precedence (2+3*4 is 20).
// Every text is accepted: what is not a number counts as 0; only a null text
// sets tqExprError, which nothing clears.
#pragma once

#include <cstdint>

extern std::int32_t tqExprError;

// 32-bit signed integer chain; wraps on overflow, never traps.
int tqEvalInt(const char* text);
// Double-precision chain.
double tqEvalFloat(const char* text);

// One step: op 0 is +, 1 is -, 2 is *, 3 is /. Unknown operators and a
// division by zero add instead, so x/0 leaves x.
int tqApplyInt(int a, int b, int op);
double tqApplyFloat(double a, double b, int op);
