/*
 * Turns a literal at the start of a formula text into a number. Match tries the four recognisers
 * in a fixed order, and the first to take characters wins. Each one returns the length it took, or
 * 0, and writes the value only on success. ValueIdent adapts this to the parser by moving its
 * position. The one piece of state is the complaint callback, which the date recogniser reaches
 * through Complain.
 */
#include "render/skin_literals.h"

#include <cctype>
#include <cstring>

#include "render/skin_messages.h"

namespace skin_literals {

namespace {

// While this is null, complaints go to skin_messages::Show.
DateComplaint g_dateComplaint = nullptr;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
  // The cast matters: tolower is undefined for a negative char other than EOF.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The characters available at text, up to limit (never past the terminating zero).
int Available(const char* text, int limit) {
  int n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}

// sq"XY": both letters.
int MatchSquadron(const char* t, double* value) {
  if (Available(t, 6) < 6) return 0;
  if (Lower(t[0]) != 's' || Lower(t[1]) != 'q' || t[2] != '"' || t[5] != '"') return 0;
  // Each letter codes to 0..25, so no two pairs share a value: sq"QV" gives 16 * 40 + 21 = 661.
  if (!IsLetter(t[3]) || !IsLetter(t[4])) return 0;
  *value = Code(t[3]) * 40.0 + Code(t[4]);
  return 6;
}

// I, II or III, then JG and one of the listed group numbers.
int MatchGeschwader(const char* t, double* value) {
  // Counts up to four so that IIII is seen and refused rather than read as III.
  int ones = 0;
  while (ones < 4 && t[ones] == 'I') ++ones;
  if (ones < 1 || ones > 3) return 0;
  if (t[ones] != 'J' || t[ones + 1] != 'G') return 0;
  int end = ones + 2;
  int number = 0;
  while (IsDigit(t[end]) && end < ones + 2 + 4) number = number * 10 + (t[end++] - '0');
  // Refuses a missing number and one of more than four digits.
  if (end == ones + 2 || IsDigit(t[end])) return 0;
  static constexpr int kNumbers[] = {2, 3, 26, 27, 51, 52, 53, 54};
  // The place in the list, not the number itself, enters the value: IIIJG26 has k = 2 and gives 3
  // * 41 + 2 * 120 - 5 = 358.
  for (int k = 0; k < 8; ++k) {
    if (kNumbers[k] == number) {
      *value = ones * 41.0 + k * 120.0 - 5.0;
      return end;
    }
  }
  return 0;
}

// gruppe"XYZ": letters or digits.
int MatchGruppe(const char* t, double* value) {
  if (Available(t, 11) < 11) return 0;
  static constexpr char kWord[] = "gruppe";
  for (int i = 0; i < 6; ++i) {
    if (Lower(t[i]) != kWord[i]) return 0;
  }
  if (t[6] != '"' || t[10] != '"') return 0;
  // The last character weighs most, and 40 exceeds the highest code, 35: gruppe"A1B" gives 1 *
  // 1600 + 27 * 40 + 0 = 2680.
  for (int i = 7; i < 10; ++i) {
    if (!IsLetter(t[i]) && !IsDigit(t[i])) return 0;
  }
  *value = Code(t[9]) * 1600.0 + Code(t[8]) * 40.0 + Code(t[7]);
  return 11;
}

void Complain(const char* text, const char* t, int length) {
  const std::string caption(t, static_cast<size_t>(length));
  if (g_dateComplaint != nullptr) {
    g_dateComplaint(text, caption);
  } else {
    skin_messages::Show(text, caption);
  }
}

// Mon, a day of one or two digits, th/st/nd/rd, 19 and two digits.
int MatchDate(const char* t, double* value) {
  const int available = Available(t, 11);
  // The shortest date, such as Jan1st1940, has ten characters; a two-digit day makes eleven.
  if (available < 10 || !IsDigit(t[3])) return 0;
  static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  int month = -1;
  for (int m = 0; m < 12 && month < 0; ++m) {
    if (Lower(t[0]) == kMonths[m][0] && Lower(t[1]) == kMonths[m][1] &&
        Lower(t[2]) == kMonths[m][2])
      month = m;
  }
  int pos = 3;
  int day = t[pos++] - '0';
  if (IsDigit(t[pos])) day = day * 10 + (t[pos++] - '0');
  // Two characters of suffix and four of year follow the day.
  const int length = pos + 6;
  if (length > available) return 0;
  const char s0 = Lower(t[pos]);
  const char s1 = Lower(t[pos + 1]);
  const bool suffix = (s0 == 't' && s1 == 'h') || (s0 == 's' && s1 == 't') ||
                      (s0 == 'n' && s1 == 'd') || (s0 == 'r' && s1 == 'd');
  if (!suffix) return 0;
  pos += 2;
  // An unknown month is reported only once the day and suffix have matched, so ordinary text is
  // turned down silently.
  if (month < 0) {
    Complain("Probably typo in month of the date, use something like Jan15th1940", t, length);
    return 0;
  }
  if (t[pos] != '1' || t[pos + 1] != '9' || !IsDigit(t[pos + 2]) || !IsDigit(t[pos + 3]) ||
      IsDigit(t[pos + 4])) {
    Complain("Probably typo in date, use something like Jan15th1940, see title", t, length);
    return 0;
  }
  const int yy = (t[pos + 2] - '0') * 10 + (t[pos + 3] - '0');
  const int year = 1900 + yy;
  // Days from 1 January 1901 to 1 January of the year (1900 is never reached as a leap year:
  // the literal's years run from 1901).
  long days = 0;
  // Jan15th1940: 39 years with 9 leap days make 14244 days, plus 15 is 14259, times 86400 is
  // 1231977600.
  for (int y = 1901; y < year; ++y) days += (y % 4 == 0) ? 366 : 365;
  if (year < 1901) days = -365;
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 0; m < month; ++m) days += kMonthDays[m];
  // The month counts from 0, so the leap day is added from March on.
  if (month > 1 && yy % 4 == 0) ++days;
  days += day;
  *value = static_cast<double>(days) * 86400.0;
  return length;
}

}  // namespace

int Code(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (IsDigit(c)) return 26 + (c - '0');
  return 0;
}

int Match(const char* text, double* value) {
  if (text == nullptr || value == nullptr) return 0;
  int taken = MatchSquadron(text, value);
  if (taken == 0) taken = MatchGeschwader(text, value);
  if (taken == 0) taken = MatchGruppe(text, value);
  // The date comes last because it alone can complain; text taken by an earlier recogniser is not
  // examined as a date.
  if (taken == 0) taken = MatchDate(text, value);
  return taken;
}

int ValueIdent(const char* text, int* position, double* value) {
  const int taken = Match(text, value);
  // The parser's position stays put when nothing matches.
  if (taken == 0) return 0;
  *position += taken;
  return 1;
}

void SetDateComplaint(DateComplaint complaint) {
  g_dateComplaint = complaint;
}

}  // namespace skin_literals
