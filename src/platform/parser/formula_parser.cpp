/*
 * Passes calls on to muParser, and answers a null parser with nothing, zero or an empty result. An
 * expression is set before Eval, and TakeError is asked after it.
 */
#include "platform/parser/formula_parser.h"

#include <muParserDLL.h>

namespace platform::parser {

Handle Create() {
  return mupCreate(muBASETYPE_FLOAT);
}

void Release(Handle parser) {
  if (parser != nullptr) mupRelease(parser);
}

void DefineVar(Handle parser, const char* name, double* address) {
  // The parser keeps the address, not the value: a double changed between two Evals changes the
  // result without a new SetExpr.
  if (parser != nullptr && name != nullptr && address != nullptr)
    mupDefineVar(parser, name, address);
}

void AddValueIdent(Handle parser, ValueIdent ident) {
  if (parser != nullptr && ident != nullptr) mupAddValIdent(parser, ident);
}

void SetErrorHandler(Handle parser, ErrorHandler handler) {
  if (parser != nullptr) mupSetErrorHandler(parser, handler);
}

void SetExpr(Handle parser, const char* expression) {
  if (parser != nullptr) mupSetExpr(parser, expression != nullptr ? expression : "");
}

double Eval(Handle parser) {
  // A 0 can be a true value or a failed evaluation; TakeError tells them apart.
  return parser != nullptr ? mupEval(parser) : 0.0;
}

bool TakeError(Handle parser) {
  return parser != nullptr && mupError(parser) != 0;
}

ErrorInfo GetError(Handle parser) {
  ErrorInfo info;
  if (parser == nullptr) return info;
  // Message and token share one buffer: copy each before the next call.
  const char* message = mupGetErrorMsg(parser);
  info.message = message != nullptr ? message : "";
  const char* token = mupGetErrorToken(parser);
  info.token = token != nullptr ? token : "";
  info.position = mupGetErrorPos(parser);
  info.code = mupGetErrorCode(parser);
  return info;
}

}  // namespace platform::parser
