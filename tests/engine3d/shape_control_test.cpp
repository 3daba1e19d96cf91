// Control flow and selection instructions, as streams written by the shape writer, fixed up by
// the shape table and run by the interpreter, each visit recorded by a marker.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/shape_stream_fixture.h"

namespace {

using Label = ShapeWriter::Label;
namespace op = shape_code;

// One row of the table-driven test. The build step emits a stream, the prepare step sets what that
// stream will read, and the rest is what the run must leave behind. The name reaches the output
// through SCOPED_TRACE, so a failure can be tied to its row.
struct StreamCase {
  std::string name;
  std::function<void(ShapeWriter&)> build;  // the drawing stream (after StartDrawing)
  // May be null: the row then runs on freshly initialised registers, zeroed animation data and a
  // default drawable.
  std::function<void(ShapeRegisters&, std::vector<UByte>&)> prepare;  // registers and anim data
  // Compared as a whole, so order and repeats count. An empty list means the stream ended before
  // it reached a marker, which is how rows show that an embedded doretno ran.
  std::vector<int> visits;
  // 0 is a result worth checking (first level taken), so "not checked" has to be a negative
  // number.
  int lodCounter = -1;  // checked when 0 or more
};

// A drawbetween: taken for min <= distance < max, then to `target`.
void DrawBetween(ShapeWriter& w, Label target, long min, long max) {
  // The target comes before the two bounds in the instruction, although the parameters read
  // naturally as a range.
  w.Op(op::drawbetween).Offset(target).S32(min).S32(max);
}

// A chain of three levels [0,100), [100,200), [200,300) whose targets mark 1, 2, 3; not drawn
// at all marks 9.
void LevelChain(ShapeWriter& w) {
  // Every stream here ends in doretno, so exactly one marker is recorded. At distance 150 the
  // first level refuses (150 is not below 100) and the second is taken, giving marker 2 and a
  // level counter of 1, the number of levels refused before it.
  const Label near = w.NewLabel(), middle = w.NewLabel(), far = w.NewLabel();
  DrawBetween(w, near, 0, 100);
  DrawBetween(w, middle, 100, 200);
  DrawBetween(w, far, 200, 300);
  // Reached when all three levels refuse, as at distance 5000; the counter then stands at 3.
  ShapeStreamTest::Mark(w, 9);
  w.Op(op::doretno);
  for (int i = 0; i < 3; ++i) {
    w.Bind(i == 0 ? near : i == 1 ? middle : far);
    ShapeStreamTest::Mark(w, i + 1);
    w.Op(op::doretno);
  }
}

// doifcaseno on anim byte 10 with n entries marking 0..n-1 (each entry's stream after it).
void CaseTable(ShapeWriter& w, int n, bool signedMode, int divisor, int base = 0) {
  // Unsigned mode scales the byte over the table: with 4 entries, 128 * 3 / 255 is 1.5 and selects
  // entry 1, while 255 gives exactly 3. Signed mode divides and adds the base instead: byte 10
  // with divisor 2 and base 1 gives 6, which is held to entry 3, and a negative byte is held to
  // entry 0.
  std::vector<Label> entries;
  for (int i = 0; i < n; ++i) entries.push_back(w.NewLabel());
  // The entry count shares its byte with the mode flag in the top bit, so n must stay below 128.
  // Four entries in signed mode are written as 0x84.
  w.Op(op::doifcaseno).U8(base).U16(10).U8((signedMode ? 0x80 : 0) | n).U8(divisor);
  for (Label e : entries) w.Offset(e);
  // Sits directly behind the offset table. No row expects 99, so an instruction that selects no
  // entry and runs on shows up as a wrong visit.
  ShapeStreamTest::Mark(w, 99);
  w.Op(op::doretno);
  for (int i = 0; i < n; ++i) {
    w.Bind(entries[i]);
    ShapeStreamTest::Mark(w, i);
    w.Op(op::doretno);
  }
}

// docaserangeno on anim offset `at`: default marks 0, thresholds 10 and 20 mark 1 and 2.
void CaseRange(ShapeWriter& w, int at, bool word, int divisor) {
  // The last threshold reached wins. Byte 25 undivided passes both 10 and 20 and marks 2; divided
  // by 2 it is 12, passes the first alone and marks 1. Divisor 0 leaves the value as it is.
  const Label def = w.NewLabel(), first = w.NewLabel(), second = w.NewLabel();
  w.Op(op::docaserangeno).U8(at).U8((word ? 0x80 : 0) | 2).U8(divisor).Offset(def);
  // Word mode uses 100 and 300 so that an override of 200 for the first threshold can be told
  // apart: 150 marks 1 against the stored 100 but 0 against 200, and 250 marks 1 with the
  // override, still below 300.
  w.S16(word ? 100 : 10).Offset(first).S16(word ? 300 : 20).Offset(second);
  for (int i = 0; i < 3; ++i) {
    w.Bind(i == 0 ? def : i == 1 ? first : second);
    ShapeStreamTest::Mark(w, i);
    w.Op(op::doretno);
  }
}

// dobitsoffno on anim byte 10: bands mark 1, 2, 3; below the bands the stream goes on to 0.
void BitsOff(ShapeWriter& w, bool third) {
  // The bands begin at 85, 170 and 255, so 84 goes on, 169 is still in the first band and 254
  // still in the second.
  const Label b1 = w.NewLabel(), b2 = w.NewLabel(), b3 = w.NewLabel();
  w.Op(op::dobitsoffno).U8(0).U16(10).Offset(b1).Offset(b2);
  if (third) {
    w.Offset(b3);
  } else {
    // A zero word in place of the third offset means there is no third band. The b3 stream is
    // still written below, but nothing refers to it.
    w.U16(0);
  }
  // This doretno belongs to the instruction as its embedded opcode. If it runs, the stream ends
  // before marker 0 and nothing is recorded; if it is passed over, marker 0 follows.
  w.U8(op::doretno);
  ShapeStreamTest::Mark(w, 0);
  w.Op(op::doretno);
  for (int i = 0; i < 3; ++i) {
    w.Bind(i == 0 ? b1 : i == 1 ? b2 : b3);
    ShapeStreamTest::Mark(w, i + 1);
    w.Op(op::doretno);
  }
}

// doswitchno on anim byte 10 whose embedded doretno ends the stream when it runs; marks 1 when
// the stream goes on.
void Switch(ShapeWriter& w, int divisor, int value, int bit, int bitMode, int compareMode) {
  // Mode 0 compares the divided byte: with divisor 2 and value 5, byte 11 becomes 5 and runs the
  // embedded opcode, while 12 becomes 6 and passes it. In bit mode the chosen bit is compared with
  // the value: bit 3 of byte 8 is 1, so value 0 runs the opcode and value 1 passes it.
  w.Op(op::doswitchno).U8(divisor).U16(10).S16(value).U8(bit).U8(bitMode).U8(compareMode);
  w.U8(op::doretno);
  ShapeStreamTest::Mark(w, 1);
  w.Op(op::doretno);
}

// A time-phase or range switch with entries {limit, marks i+1}; falls through to 0.
void Phases(ShapeWriter& w, int opcode, int value, const std::vector<int>& limits) {
  // Labels are created first because the table of limits and offsets is written ahead of the
  // streams it points to. Limits are exclusive: a value of 100 against limits 100, 200, 300 falls
  // in the second range and marks 2.
  std::vector<Label> targets;
  for (size_t i = 0; i < limits.size(); ++i) targets.push_back(w.NewLabel());
  // The fixed 20 is the animation offset where dotimerphaseno stores the phase it computes; the
  // tests at the end read it back from bytes 20 and 21.
  w.Op(opcode).U8(value).U8(20).U8(static_cast<int>(limits.size()));
  for (size_t i = 0; i < limits.size(); ++i) w.U16(limits[i]).Offset(targets[i]);
  ShapeStreamTest::Mark(w, 0);
  w.Op(op::doretno);
  for (size_t i = 0; i < limits.size(); ++i) {
    w.Bind(targets[i]);
    ShapeStreamTest::Mark(w, static_cast<int>(i) + 1);
    w.Op(op::doretno);
  }
}

// Low byte first. Writing byte by byte also lets the callers use odd offsets such as 127 and 129
// without an unaligned access. The vector must reach at least one byte past the offset.
void SetWord(std::vector<UByte>& a, int at, int v) {
  a[at] = static_cast<UByte>(v);
  a[at + 1] = static_cast<UByte>(v >> 8);
}

// Low byte first over four bytes: 1 << 20 at offset 30 puts 0x10 in byte 32 and zeros in the other
// three.
void SetLong(std::vector<UByte>& a, int at, ULong v) {
  for (int i = 0; i < 4; ++i) a[at + i] = static_cast<UByte>(v >> (8 * i));
}

// The value is captured by copy because the closure is kept in the static case table, long after
// this call has returned. Values are cut to 8 bits, so 0x80 is 128 to an unsigned reader and -128
// to a signed one.
auto Byte10(int v) {
  return [v](ShapeRegisters&, std::vector<UByte>& a) { a[10] = static_cast<UByte>(v); };
}

// A forced level of -1 means none is forced, so the distance decides. With level 1 forced, the
// chain marks 2 even at distance 0. The cast is legal because the register points at the fixture's
// own non-const drawable.
auto Distance(float d, SLong forced = -1) {
  return [d, forced](ShapeRegisters& r, std::vector<UByte>&) {
    const_cast<ThreeDObject*>(r.drawable)->distance = d;
    r.forcedLevel = forced;
  };
}

// Puts the first corner at the origin, so the sign under test is that of qx * ry - qy * rx:
// (1,0),(0,1) gives 1, (0,1),(1,0) gives -1, and the collinear (1,1),(2,2) gives 0.
auto Triangle(float qx, float qy, float rx, float ry) {
  return [=](ShapeRegisters& r, std::vector<UByte>&) {
    r.vertices[0] = {};
    r.vertices[0].z = 1;
    r.vertices[1] = {};
    r.vertices[1].x = qx;
    r.vertices[1].y = qy;
    r.vertices[1].z = 1;
    r.vertices[2] = {};
    r.vertices[2].x = rx;
    r.vertices[2].y = ry;
    r.vertices[2].z = 2;
  };
}

// Names vertices 0, 1 and 2, the ones Triangle fills, so the rows that share this stream differ in
// nothing but the corners. Marker 2 means the jump was taken.
void CrossStream(ShapeWriter& w) {
  const Label away = w.NewLabel();
  w.Op(op::doifcrossno).U16(0).U16(1).U16(2).Offset(away);
  ShapeStreamTest::Mark(w, 1);
  w.Op(op::doretno);
  w.Bind(away);
  ShapeStreamTest::Mark(w, 2);
  w.Op(op::doretno);
}

const std::vector<StreamCase>& Cases() {
  // Built once, on the first call, and handed out by reference, so the rows and their closures
  // live until the program ends.
  static const std::vector<StreamCase> cases = {
      {"nested dogosubno returns innermost first",
       [](ShapeWriter& w) {
         const Label a = w.NewLabel(), b = w.NewLabel();
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::dogosubno).Offset(a);
         ShapeStreamTest::Mark(w, 5);
         w.Op(op::doretno);
         w.Bind(a);
         ShapeStreamTest::Mark(w, 2);
         // The inner call must come back to marker 4 and the outer one to marker 5. Mixing up the
         // two return positions would change the order of the visits.
         w.Op(op::dogosubno).Offset(b);
         ShapeStreamTest::Mark(w, 4);
         w.Op(op::doretno);
         w.Bind(b);
         ShapeStreamTest::Mark(w, 3);
         w.Op(op::doretno);
       },
       nullptr,
       {1, 2, 3, 4, 5}},
      {"dogotono jumps back and forth",
       [](ShapeWriter& w) {
         const Label a = w.NewLabel(), b = w.NewLabel();
         // The first jump goes forward over b's stream and the second goes back to it, so both
         // signs of the distance are used.
         w.Op(op::dogotono).Offset(a);
         w.Bind(b);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
         w.Bind(a);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::dogotono).Offset(b);
       },
       nullptr,
       {1, 2}},
      {"donsubsno runs its streams in order, then goes on",
       [](ShapeWriter& w) {
         const Label s1 = w.NewLabel(), s2 = w.NewLabel(), s3 = w.NewLabel();
         // The offsets are listed as s2, s1, s3 while the streams lie in memory as s1, s2, s3. The
         // visits 2, 1, 3 therefore show that the order of the list decides, not that of the
         // layout.
         w.Op(op::donsubsno).U16(3).Offset(s2).Offset(s1).Offset(s3);
         ShapeStreamTest::Mark(w, 4);
         w.Op(op::doretno);
         for (int i = 0; i < 3; ++i) {
           w.Bind(i == 0 ? s1 : i == 1 ? s2 : s3);
           ShapeStreamTest::Mark(w, i + 1);
           w.Op(op::doretno);
         }
       },
       nullptr,
       {2, 1, 3, 4}},
      {"doifhard3dno always jumps",
       [](ShapeWriter& w) {
         const Label t = w.NewLabel();
         w.Op(op::doifhard3dno).Offset(t);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       nullptr,
       {2}},
      {"doifhard3dno reaches a target more than 32767 bytes on",
       [](ShapeWriter& w) {
         const Label t = w.NewLabel();
         w.Op(op::doifhard3dno).Offset(t);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         // 2300 rows of 15 bytes make 34500 bytes, which fits an unsigned 16-bit distance but
         // would read as -31036 if taken as signed. The rows lie behind a doretno and are jumped
         // over, never run.
         for (int row = 0; row < 2300; ++row) {  // light table rows, 15 bytes each
           w.Op(op::lightdatano);
           for (int i = 0; i < 14; ++i) w.U8(0);
         }
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       nullptr,
       {2}},
      {"doifbrightno always jumps",
       [](ShapeWriter& w) {
         const Label t = w.NewLabel();
         w.Op(op::doifbrightno).U8(1).U16(0).Offset(t).U16(0);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       nullptr,
       {2}},
      {"doifcrossno continues when the cross is negative", CrossStream, Triangle(0, 1, 1, 0), {1}},
      {"doifcrossno continues when the cross is 0", CrossStream, Triangle(1, 1, 2, 2), {1}},
      {"doifcrossno jumps when the cross is positive", CrossStream, Triangle(1, 0, 0, 1), {2}},
      {"drawbetween 0-1000 is taken at 0",
       [](ShapeWriter& w) {
         const Label t = w.NewLabel();
         DrawBetween(w, t, 0, 1000);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       Distance(0),
       {2},
       0},
      {"drawbetween 0-1000 is not taken at 1000",
       [](ShapeWriter& w) {
         const Label t = w.NewLabel();
         DrawBetween(w, t, 0, 1000);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       Distance(1000),
       {1},
       1},
      {"a level chain draws the level of the distance", LevelChain, Distance(150), {2}, 1},
      {"three untaken levels leave the counter at 3", LevelChain, Distance(5000), {9}, 3},
      {"forced level 1 takes the second level", LevelChain, Distance(0, 1), {2}, 1},
      {"levels nested in another shape's drawing leave the counter",
       LevelChain,
       [](ShapeRegisters& r, std::vector<UByte>&) {
         // The same distance without the nested flag leaves the counter at 3. Here the chain still
         // refuses all three levels and marks 9, but the counter must stay at 0.
         const_cast<ThreeDObject*>(r.drawable)->distance = 5000;
         r.nested = true;
       },
       {9},
       0},
      {"doifcaseno unsigned 255 takes the last entry",
       [](ShapeWriter& w) { CaseTable(w, 4, false, 1); },
       Byte10(255),
       {3}},
      {"doifcaseno unsigned 128 takes entry 1",
       [](ShapeWriter& w) { CaseTable(w, 4, false, 1); },
       Byte10(128),
       {1}},
      {"doifcaseno signed below 0 takes entry 0",
       [](ShapeWriter& w) { CaseTable(w, 4, true, 1); },
       Byte10(0x80),
       {0}},
      {"doifcaseno signed adds the base and is capped at the last entry",
       [](ShapeWriter& w) { CaseTable(w, 4, true, 2, 1); },
       Byte10(10),
       {3}},
      {"doifcaseno signed with divisor 0 takes the value undivided",
       [](ShapeWriter& w) { CaseTable(w, 4, true, 0); },
       Byte10(2),
       {2}},
      {"docaserangeno below the first threshold takes the default",
       [](ShapeWriter& w) { CaseRange(w, 10, false, 1); },
       Byte10(5),
       {0}},
      {"docaserangeno takes the last threshold passed",
       [](ShapeWriter& w) { CaseRange(w, 10, false, 1); },
       Byte10(25),
       {2}},
      {"docaserangeno divides the byte",
       [](ShapeWriter& w) { CaseRange(w, 10, false, 2); },
       Byte10(25),
       {1}},
      {"docaserangeno with divisor 0 takes the byte undivided",
       [](ShapeWriter& w) { CaseRange(w, 10, false, 0); },
       Byte10(15),
       {1}},
      {"docaserangeno word at 127: the first threshold is the override 200",
       [](ShapeWriter& w) { CaseRange(w, 127, true, 0); },
       [](ShapeRegisters&, std::vector<UByte>& a) { SetWord(a, 127, 150); },
       {0}},
      {"docaserangeno word at 129: the first threshold is the override 200",
       [](ShapeWriter& w) { CaseRange(w, 129, true, 0); },
       [](ShapeRegisters&, std::vector<UByte>& a) { SetWord(a, 129, 250); },
       {1}},
      {"docaserangeno word at 128 keeps its thresholds",
       [](ShapeWriter& w) { CaseRange(w, 128, true, 0); },
       [](ShapeRegisters&, std::vector<UByte>& a) { SetWord(a, 128, 150); },
       {1}},
      {"dobitsoffno below 85 goes on", [](ShapeWriter& w) { BitsOff(w, true); }, Byte10(84), {0}},
      {"dobitsoffno 85 takes the first band",
       [](ShapeWriter& w) { BitsOff(w, true); },
       Byte10(85),
       {1}},
      {"dobitsoffno 169 takes the first band",
       [](ShapeWriter& w) { BitsOff(w, true); },
       Byte10(169),
       {1}},
      {"dobitsoffno 170 takes the second band",
       [](ShapeWriter& w) { BitsOff(w, true); },
       Byte10(170),
       {2}},
      {"dobitsoffno 254 takes the second band",
       [](ShapeWriter& w) { BitsOff(w, true); },
       Byte10(254),
       {2}},
      {"dobitsoffno 255 takes the third band",
       [](ShapeWriter& w) { BitsOff(w, true); },
       Byte10(255),
       {3}},
      {"dobitsoffno 255 without a third band goes on",
       [](ShapeWriter& w) { BitsOff(w, false); },
       Byte10(255),
       {0}},
      {"dobitsoffno 255 without a third band on a level-8 item runs the embedded opcode",
       [](ShapeWriter& w) { BitsOff(w, false); },
       [](ShapeRegisters& r, std::vector<UByte>& a) {
         a[10] = 255;
         // The level alone separates this row from the one before it: the same byte 255 with no
         // third band now runs the embedded doretno, so not even marker 0 is recorded.
         const_cast<ThreeDObject*>(r.drawable)->level = 8;
       },
       {}},
      {"doswitchno mode 0 runs the embedded opcode at or below the value",
       [](ShapeWriter& w) { Switch(w, 2, 5, 0, 0, 0); },
       Byte10(11),
       {}},
      {"doswitchno mode 0 passes it above the value",
       [](ShapeWriter& w) { Switch(w, 2, 5, 0, 0, 0); },
       Byte10(12),
       {1}},
      {"doswitchno mode 1 runs it at or above the value",
       [](ShapeWriter& w) { Switch(w, 1, 5, 0, 0, 1); },
       Byte10(5),
       {}},
      {"doswitchno mode 2 never runs it",
       [](ShapeWriter& w) { Switch(w, 1, 5, 0, 0, 2); },
       Byte10(5),
       {1}},
      {"doswitchno with divisor 0 compares the byte undivided",
       [](ShapeWriter& w) { Switch(w, 0, 9, 0, 0, 1); },
       Byte10(10),
       {}},
      {"doswitchno bit mode runs it when the bit differs from the value",
       [](ShapeWriter& w) { Switch(w, 1, 0, 3, 1, 0); },
       Byte10(8),
       {}},
      {"doswitchno bit mode passes it when the bit equals the value",
       [](ShapeWriter& w) { Switch(w, 1, 1, 3, 1, 0); },
       Byte10(8),
       {1}},
      {"dotimerphaseno takes the phase of the elapsed time",
       [](ShapeWriter& w) {
         Phases(w, op::dotimerphaseno, 30, {100, 200});
       },
       [](ShapeRegisters& r, std::vector<UByte>& a) {
         // The elapsed time is 1150 - 1000 = 150, past the limit of 100 and below 200, which
         // selects the second phase.
         r.viewClock = 1150;
         SetLong(a, 30, 1000);
       },
       {2}},
      {"dotimerphaseno past every limit goes on",
       [](ShapeWriter& w) {
         Phases(w, op::dotimerphaseno, 30, {100, 200});
       },
       [](ShapeRegisters& r, std::vector<UByte>&) { r.viewClock = 500; },
       {0}},
      {"dotimerphaseno with a last limit of 0xFFFF keeps the last phase",
       [](ShapeWriter& w) {
         // 0xFFFF works as an open end: the elapsed time of 0x7FFFFFFF is far above it, yet the
         // last phase is still taken instead of the stream going on.
         Phases(w, op::dotimerphaseno, 30, {100, 0xFFFF});
       },
       [](ShapeRegisters& r, std::vector<UByte>&) { r.viewClock = 0x7FFFFFFF; },
       {2}},
      {"dorangeswitchno takes the range of the word",
       [](ShapeWriter& w) {
         Phases(w, op::dorangeswitchno, 30, {100, 200, 300});
       },
       [](ShapeRegisters&, std::vector<UByte>& a) { SetWord(a, 30, 100); },
       {2}},
      {"doweaponoffno runs its opcode when the word is 0",
       [](ShapeWriter& w) {
         // The byte at 10 is compared with 7 and the word at 30 is tested for being set. Here the
         // byte matches but the word is 0, which is enough to run the embedded doretno.
         w.Op(op::doweaponoffno).U8(0).U8(7).U8(30).U8(10).U8(op::doretno);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
       },
       Byte10(7),
       {}},
      {"doweaponoffno passes it when the byte matches and the word is set",
       [](ShapeWriter& w) {
         w.Op(op::doweaponoffno).U8(0).U8(7).U8(30).U8(10).U8(op::doretno);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
       },
       [](ShapeRegisters&, std::vector<UByte>& a) {
         a[10] = 7;
         SetWord(a, 30, 1);
       },
       {1}},
      {"doondamagedno passes between its bounds",
       [](ShapeWriter& w) {
         // 200 lies above the low bound of 100 and passes; the next row uses exactly 100 and runs
         // the opcode, so the bound itself is outside the passing range.
         w.Op(op::doondamagedno).U8(0).U16(10).S16(100).U8(0).U8(op::doretno);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
       },
       Byte10(200),
       {1}},
      {"doondamagedno runs its opcode at its low bound",
       [](ShapeWriter& w) {
         w.Op(op::doondamagedno).U8(0).U16(10).S16(100).U8(0).U8(op::doretno);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
       },
       Byte10(100),
       {}},
      {"doifbitjumpno jumps on a set bit of the long word",
       [](ShapeWriter& w) {
         // Bit 20 lies beyond the first 16 bits, so the jump shows that the field at 30 is read as
         // a long word.
         const Label t = w.NewLabel();
         w.Op(op::doifbitjumpno).U8(20).U16(30).Offset(t);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       [](ShapeRegisters&, std::vector<UByte>& a) { SetLong(a, 30, 1u << 20); },
       {2}},
      {"dobitsoffcockno jumps on a clear bit",
       [](ShapeWriter& w) {
         const Label t = w.NewLabel();
         w.Op(op::dobitsoffcockno).U8(20).U16(30).Offset(t);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       nullptr,
       {2}},
      {"doifbelowno runs its opcode below the value",
       [](ShapeWriter& w) {
         w.Op(op::doifbelowno).U8(30).U16(500).U8(0).U8(op::doretno);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
       },
       [](ShapeRegisters&, std::vector<UByte>& a) { SetWord(a, 30, 499); },
       {}},
      {"doifbitclearno passes its opcode on a set bit",
       [](ShapeWriter& w) {
         // Bit 9 falls in the high byte of the word, at offset 31, so a test of the low byte alone
         // would find it clear.
         w.Op(op::doifbitclearno).U8(9).U8(30).U8(op::doretno);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
       },
       [](ShapeRegisters&, std::vector<UByte>& a) { SetWord(a, 30, 1 << 9); },
       {1}},
      {"dodamagegotono jumps while the walk's result flag is set",
       [](ShapeWriter& w) {
         const Label t = w.NewLabel();
         w.Op(op::dodamagegotono).U8(0).Offset(t);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       [](ShapeRegisters& r, std::vector<UByte>&) { r.resultFlag = true; },
       {2}},
      {"doifpilotedno jumps when no player's aircraft caused the hit",
       [](ShapeWriter& w) {
         const Label t = w.NewLabel();
         w.Op(op::doifpilotedno).Offset(t);
         ShapeStreamTest::Mark(w, 1);
         w.Op(op::doretno);
         w.Bind(t);
         ShapeStreamTest::Mark(w, 2);
         w.Op(op::doretno);
       },
       nullptr,
       {2}},
  };
  return cases;
}

// Adds nothing to the fixture; it gives the tests a group name of their own.
class ControlFlowTest : public ShapeStreamTest {};

// All rows share one fixture instance, so everything a row can change has to be put back by hand
// at the top of the loop. A new register or fixture field that rows alter needs its reset here
// too.
TEST_F(ControlFlowTest, GeneratedStreamsVisitWhatTheirInstructionsSelect) {
  for (const StreamCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    StartAgain();
    // Comes before the pointers below are set, so that initialising the registers cannot undo
    // them.
    Common3d::InitRegisters(r, vertices, ShapeRegisters::kVertices);
    r.lib = &lib;
    // The data pointer is taken after this, since assign may move the vector's storage.
    anim.assign(kAnimSize, 0);
    r.animData = anim.data();
    r.animSize = kAnimSize;
    visits.clear();
    // Rows write the distance and level into this object through the registers, and without a
    // fresh one they would leak into the next row.
    drawable = ThreeDObject{};
    r.drawable = &drawable;
    // Runs last in the setup so that its values stand, and before the stream is interpreted, which
    // is when they are read.
    if (c.prepare) c.prepare(r, anim);

    ShapeWriter w;
    StartDrawing(w);
    c.build(w);
    RunStream(w);

    EXPECT_EQ(VisitIds(), c.visits);
    // A walk cut short by an error can leave the same short visit list as a proper doretno. This
    // check and the next keep the rows that expect few or no visits from passing for the wrong
    // reason.
    EXPECT_FALSE(r.failed);
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    if (c.lodCounter >= 0) {
      EXPECT_EQ(r.lodCounter, c.lodCounter);
    }
  }
}

// doifcaseno's morph registers, with entry 2 a set of key points.
class CaseMorphTest : public ShapeStreamTest {
 protected:
  // Entries 0-3; entry 2 starts with dondeltapointsno when `keyPoints`. Returns entry 2's file
  // offset.
  size_t Build(ShapeWriter& w, bool keyPoints) {
    // The table is unsigned with four entries, so byte 128 selects entry 1 and makes entry 2 the
    // next one. Entry 2 is the sole candidate for key points, so a morph can be expected for that
    // selection and for no other used here.
    StartDrawing(w);
    std::vector<Label> entries;
    for (int i = 0; i < 4; ++i) entries.push_back(w.NewLabel());
    const Label basePoints = w.NewLabel();
    w.Op(op::doifcaseno).U8(0).U16(10).U8(4).U8(1);
    for (Label e : entries) w.Offset(e);
    w.Op(op::doretno);
    size_t entry2 = 0;
    for (int i = 0; i < 4; ++i) {
      // Taken before anything of entry 2 is written, so it is the position of the entry's first
      // opcode.
      if (i == 2) entry2 = w.Here();
      w.Bind(entries[i]);
      if (i == 2 && keyPoints) {
        w.Op(op::dondeltapointsno).U8(1).U16(0xE000).U16(256).OffsetPlus4(basePoints);
        w.U8(1).U8(2).U8(3);
      }
      Mark(w, i);
      w.Op(op::doretno);
    }
    w.Bind(basePoints);
    // Lies behind the last doretno, so the entries never run into it; it gives the base point
    // offset of entry 2 something to point at.
    w.Op(op::doskipno).U16(0);
    return entry2;
  }
};

// 255 * 3 / 255 is exactly 3: nothing is left over to blend, and there is no entry after the last
// to morph towards.
TEST_F(CaseMorphTest, ByteOf255TakesTheLastEntryWithoutMorph) {
  anim[10] = 255;
  ShapeWriter w;
  Build(w, true);
  RunStream(w);
  EXPECT_EQ(VisitIds(), std::vector<int>{3});
  EXPECT_FLOAT_EQ(r.blend, 0.0f);
  EXPECT_FALSE(r.firstEntry);
  EXPECT_EQ(r.morph, nullptr);
}

TEST_F(CaseMorphTest, ByteOf128BlendsTowardsTheKeyPointsOfTheNextEntry) {
  anim[10] = 128;
  ShapeWriter w;
  const size_t entry2 = Build(w, true);
  RunStream(w);
  EXPECT_EQ(VisitIds(), std::vector<int>{1});
  // The scaled value is 128 * 3 / 255, about 1.506. The whole part selects entry 1, and the
  // remaining 0.506 is how far it blends towards entry 2.
  EXPECT_NEAR(r.blend, 384.0f / 255.0f - 1.0f, 1e-6);
  EXPECT_FALSE(r.firstEntry);
  // The morph pointer: the operands of entry 2's dondeltapointsno (file offset less 2 is the
  // header-relative position).
  EXPECT_EQ(r.morph, r.shape.header + (entry2 - 2) + 1);
}

// Same byte and same selected entry as the test above, but entry 2 now starts with its marker. The
// morph depends on the opcode the next entry begins with, not on the blend alone.
TEST_F(CaseMorphTest, NextEntryWithoutKeyPointsGivesNoMorph) {
  anim[10] = 128;
  ShapeWriter w;
  Build(w, false);
  RunStream(w);
  EXPECT_EQ(VisitIds(), std::vector<int>{1});
  EXPECT_EQ(r.morph, nullptr);
}

TEST_F(CaseMorphTest, ByteOf0IsTheFirstEntry) {
  anim[10] = 0;
  ShapeWriter w;
  Build(w, true);
  RunStream(w);
  EXPECT_EQ(VisitIds(), std::vector<int>{0});
  EXPECT_TRUE(r.firstEntry);
  EXPECT_EQ(r.morph, nullptr);  // entry 1 is no key-point set
}

TEST_F(CaseMorphTest, TheNextObjectStartsWithoutTheMorphRegisters) {
  anim[10] = 128;
  ShapeWriter w;
  Build(w, true);
  RunStream(w);
  // Without a morph pointer at this point, the null checked after the second draw would prove
  // nothing.
  ASSERT_NE(r.morph, nullptr);
  // The next object (state 3: its absent stream, none) draws nothing and morphs towards nothing.
  anim[0] = 0x30;
  // Drawn with the same registers and no reset in between, so the clearing has to come from
  // DrawShape itself.
  Common3d::DrawShape(r, drawable);
  EXPECT_EQ(r.morph, nullptr);
  EXPECT_FLOAT_EQ(r.blend, 0.0f);
  EXPECT_FALSE(r.firstEntry);
  // The list was not emptied between the two draws, so finding it unchanged shows that the second
  // draw recorded no marker.
  EXPECT_EQ(VisitIds(), std::vector<int>{1});
}

TEST_F(ControlFlowTest, TimerPhaseStoresThePhaseWithinItsRange) {
  r.viewClock = 1150;
  SetLong(anim, 30, 1000);
  ShapeWriter w;
  StartDrawing(w);
  Phases(w, op::dotimerphaseno, 30, {100, 200});
  RunStream(w);
  EXPECT_EQ(VisitIds(), std::vector<int>{2});
  // What is stored is the time since the selected phase began: 150 elapsed less the previous limit
  // of 100.
  EXPECT_EQ(anim[20] | (anim[21] << 8), 50);
}

TEST_F(ControlFlowTest, OpenLastPhaseStoresItsFixedPhase) {
  r.viewClock = 0x7FFFFFFF;
  ShapeWriter w;
  StartDrawing(w);
  Phases(w, op::dotimerphaseno, 30, {100, 0xFFFF});
  RunStream(w);
  // The elapsed time does not fit in 16 bits, so an open last phase stores a constant instead:
  // 65534 - 100 = 65434.
  EXPECT_EQ(anim[20] | (anim[21] << 8), 0xFFFE - 100);
}

TEST_F(ControlFlowTest, OverrideBelowZeroKeepsTheStoredThreshold) {
  // A negative value switches the override off. Word 150 then meets the stored threshold of 100
  // and marks 1, where the table row with the override of 200 marks 0.
  TLX_Values.OVERRIDE_FIRST_PROP_RPM_SWITCH = -1;
  SetWord(anim, 127, 150);
  ShapeWriter w;
  StartDrawing(w);
  CaseRange(w, 127, true, 0);
  RunStream(w);
  EXPECT_EQ(VisitIds(), std::vector<int>{1});
}

// A branch that leaves the byte code ends the walk, reported. The load walk refuses such
// targets, so the loaded bytes are copied and a rewritten distance changed in the copy: one
// forward distance past the end, one signed distance before the drawing stream.
TEST_F(ControlFlowTest, BranchOutsideTheByteCodeEndsTheWalk) {
  // The two values suit the way each opcode reads its distance: 0xFFF0 is 65520 bytes forward when
  // unsigned, and 0x8000 is -32768 when signed.
  for (const UWord distance : {UWord{0xFFF0}, UWord{0x8000}}) {
    SCOPED_TRACE(distance);
    StartAgain();
    visits.clear();
    const int opcode = distance == 0xFFF0 ? op::doifhard3dno : op::dogotono;
    ShapeWriter w;
    StartDrawing(w);
    const Label t = w.NewLabel();
    Mark(w, 1);
    // The opcode takes one byte, so the distance starts one byte further on. This has to be read
    // before the instruction is written.
    const size_t field = w.Here() + 1;
    w.Op(opcode).Offset(t);
    w.Bind(t);
    Mark(w, 2);
    w.Op(op::doretno);
    const std::vector<UByte> file = w.Finish();
    Install({{1, file}});
    const ShapeData loaded = Shape_Table.Get(1);
    // Stops the test here, because the copy below reads through the loaded pointers.
    ASSERT_TRUE(loaded.Valid()) << _Error.CollectedText();

    std::vector<UByte> copy(loaded.file, loaded.file + loaded.fileSize);
    copy[field] = static_cast<UByte>(distance);
    copy[field + 1] = static_cast<UByte>(distance >> 8);
    ShapeData patched = loaded;
    // Both pointers must move to the copy. With either left behind, the walk would mix patched
    // bytes with positions in the table's own data. The header starts 2 bytes into the file.
    patched.file = copy.data();
    patched.header = copy.data() + 2;
    drawable.shape = 1;
    r.drawable = &drawable;
    r.shape = patched;
    r.header = patched.header;
    // Entered directly at the drawing stream, because the patched bytes exist in the local copy
    // and not in the shape table. The copy must outlive this call.
    Common3d::InterpretShapeCode(r, patched.header + DrawStreamOffset(patched.header));

    // Marker 1 stands before the branch and shows that the walk got that far; marker 2 would mean
    // it carried on after the bad distance.
    EXPECT_EQ(VisitIds(), std::vector<int>{1});
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(Reported("Branch outside the byte code")) << _Error.CollectedText();
  }
}

TEST_F(ControlFlowTest, StreamCallingItselfStopsAtTheNestingCap) {
  ShapeWriter w;
  const Label self = StartDrawing(w);
  Mark(w, 1);
  // Each level records marker 1 and then calls the stream's own start, so marker 2 could appear
  // only if a call returned normally.
  w.Op(op::dogosubno).Offset(self);
  Mark(w, 2);
  w.Op(op::doretno);
  RunStream(w);
  // The parentheses matter: this is kMaxNesting copies of 1, whereas braces would make a list of
  // two numbers. No 2 follows, so reaching the cap ends the whole walk and not just the innermost
  // call.
  EXPECT_EQ(VisitIds(), std::vector<int>(ShapeRegisters::kMaxNesting, 1));
  EXPECT_TRUE(r.failed);
  // The depth must be back at 0 even after a failed walk, or the next stream run with these
  // registers would start partway to the cap.
  EXPECT_EQ(r.depth, 0);
  EXPECT_TRUE(Reported("nested too deeply")) << _Error.CollectedText();
}

}  // namespace
