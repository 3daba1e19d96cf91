/*
 * Drives the formula parser through its handle-based functions: an expression is set on a handle,
 * evaluated, and any error is then fetched or taken. Callbacks are plain functions without a
 * context argument, so what they see is kept in file-level variables that the tests read
 * afterwards.
 */
#include "platform/parser/formula_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace platform::parser;

// Releases the parser even when a failed ASSERT leaves the test early.
struct ParserGuard {
  Handle h = Create();
  ~ParserGuard() { Release(h); }
};

std::string g_seen;
int g_handlerCalls = 0;

// Takes "seven" as 7 and records the text it was handed.
int SevenIdent(const char* text, int* position, double* value) {
  // Returning 0 declines the text. On a match the callback itself moves the position past the 5
  // letters it used and returns 1.
  if (std::strncmp(text, "seven", 5) != 0) return 0;
  g_seen = text;
  *position += 5;
  *value = 7;
  return 1;
}

TEST(FormulaParser, VariablesAreReadByAddressAtEachEvaluation) {
  ParserGuard p;
  ASSERT_NE(p.h, nullptr);
  double alt = 1000;
  DefineVar(p.h, "alt", &alt);
  SetExpr(p.h, "alt/2 + 1");
  EXPECT_DOUBLE_EQ(Eval(p.h), 501);
  alt = 10;
  // The expression isn't set again: 1000/2 + 1 gave 501, and the changed variable alone now gives
  // 10/2 + 1 = 6.
  EXPECT_DOUBLE_EQ(Eval(p.h), 6);
  EXPECT_FALSE(TakeError(p.h));
}

TEST(FormulaParser, ValueCallbackSeesTheRestOfTheExpression) {
  ParserGuard p;
  AddValueIdent(p.h, &SevenIdent);
  SetExpr(p.h, "2*seven+1");
  // 2*7+1, with the 7 supplied by SevenIdent.
  EXPECT_DOUBLE_EQ(Eval(p.h), 15);
  // The library hands on the whole rest (it pads the expression with a blank).
  EXPECT_EQ(g_seen.rfind("seven+1", 0), 0u);
}

TEST(FormulaParser, ErrorsReachTheHandlerAndTheFlagWithCopiedTexts) {
  ParserGuard p;
  g_handlerCalls = 0;
  SetErrorHandler(p.h, [](Handle) { ++g_handlerCalls; });
  SetExpr(p.h, "unknownvar * 2");
  EXPECT_EQ(Eval(p.h), 0);
  EXPECT_EQ(g_handlerCalls, 1);
  const ErrorInfo info = GetError(p.h);
  EXPECT_EQ(info.token, "unknownvar");
  EXPECT_EQ(info.position, 0);
  EXPECT_FALSE(info.message.empty());
  EXPECT_NE(info.message, info.token);  // both survive the shared buffer
  EXPECT_TRUE(TakeError(p.h));
  EXPECT_FALSE(TakeError(p.h));  // taking clears it
}

TEST(FormulaParser, NullHandlesAreHarmless) {
  EXPECT_EQ(Eval(nullptr), 0);
  EXPECT_FALSE(TakeError(nullptr));
  EXPECT_TRUE(GetError(nullptr).message.empty());
  Release(nullptr);
}

}  // namespace
