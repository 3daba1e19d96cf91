#pragma once
// The value literals of skin formulas: squadron codes (sq"QV"), Luftwaffe groups (IIIJG26),
// group codes (gruppe"A1B") and dates (Jan15th1940, seconds from 1 January 1901). The parser
// hands the callback the rest of the expression; nothing past its terminating zero is read.

#include <string>

namespace skin_literals {

// code of a letter (a = 0, either case) or digit (26..35); 0 for anything else.
int Code(char c);

// Recognises a literal at the start of text: the characters taken (0 for none) and its value.
int Match(const char* text, double* value);

// The parser's value callback over Match.
int ValueIdent(const char* text, int* position, double* value);

// Where a date literal that starts well but is wrong is reported: text and caption (the
// literal). The default shows a message box once per text and caption.
using DateComplaint = void (*)(const std::string& text, const std::string& caption);
void SetDateComplaint(DateComplaint complaint);

}  // namespace skin_literals
