// Battlefield token streams: the whole stream through the reader's top level (events, set-values,
// texts, constructs passed over), then the same bytes read as a run of values, positions and
// angles. Every holder read is evaluated, cloned (the clone must be equal), queried and written;
// a value written reads back to an equal holder, a position written reads back whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math_lib.h"
#include "error_files_off.h"
#include "fuzz_support.h"
#include "world/bf_codes.h"
#include "world/bf_cursor.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/global_vars.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace {

class FuzzReader : public Persons2 {
 public:
  FuzzReader() : Persons2(nullptr, 0) {}
  // Conditions of odd length hold.
  SLong EventCondition(const char*, int length, InfoEvent&) override { return length & 1; }
  void TakeEvents(std::unique_ptr<InfoEvent>& list, item*) override {
    for (InfoEvent* e = list.get(); e != nullptr; e = e->next.get()) {
      if (e->count < 0 || e->count > EVENT_MAX_SETVALS) __builtin_trap();
    }
  }
};

// Globals naming items, items, a global naming nothing and unset ones.
std::array<SLong, GLOBAL_VAR_COUNT - 1> g_words;
HeadingPitchItem g_items[2];

void ResetWorld() {
  unique_id::ResetForTests();
  ActivateUIDTable();
  global_vars::ResetForTests();
  Math_Lib.ResetForTests();
  g_words.fill(EXPR_UNSET);
  for (ULong i = 0; i < g_words.size(); ++i) SetGlobalVarSlot(i, &g_words[i]);
  g_words[3] = 0x2A00;
  g_words[4] = 0x2A01;
  g_words[5] = 0x3000;
  for (int i = 0; i < 2; ++i) {
    g_items[i].uniqueID.count = static_cast<UWord>(0x2A00 + i);
    g_items[i].World = Coords3D{1000 * i, 200, 3000 + 1000 * i};
    SetUIDEntry(&g_items[i]);
  }
}

void Exercise(ExprHolder& h) {
  h.Value();
  Coords3D point;
  h.EvalPosition(point);
  Angles hdg = ANGLES_0Deg, pitch = ANGLES_0Deg;
  h.EvalAngles(hdg, pitch);
  h.FirstGlobalIndex();
  h.FindGlobalRef(3);
  h.FindUIDHolder(0x2A00, false);
  ExprHolder copy = h.Clone();
  if (!copy.Equals(h) || !h.Equals(copy)) __builtin_trap();
  if (Expr* e = copy.GetExpr()) {
    for (int n = -1; n <= e->ParamCount(); ++n) {
      e->ParamName(n);
      e->ParamKind(n);
      e->ParamHolder(n);
      e->CanInsertParam(n);
      e->CanDeleteParam(n);
    }
    e->InsertParam(0, ExprHolder(1));
    e->DeleteParam(0);
  }
  copy.Freeze();
  copy.SetWorldPosition(10, 20, 30);
  BOStream out;
  h.WriteTokens(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  fuzz::ErrorFilesOff();
  ResetWorld();
  const std::vector<UByte> bytes(data, data + size);

  FuzzReader reader;
  BfCursor whole(bytes);
  reader.LoadBattlefieldFromMemory(nullptr, whole, 0, 0);
  if (whole.Offset() > size) __builtin_trap();

  BfCursor c(bytes);
  for (int turn = 0; !c.AtEnd() && !c.Failed(); ++turn) {
    const size_t before = c.Offset();
    const bool perMember = (turn & 1) != 0;
    ExprHolder h;
    switch (turn % 4) {
      case 0:
      case 1:
        h = reader.Evaluate(c, perMember);
        break;
      case 2:
        h = reader.getposition(c);
        break;
      default:
        h = reader.getangle(c);
        break;
    }
    if (c.Offset() > size || (c.Offset() == before && !c.Failed())) __builtin_trap();
    if (turn % 4 < 2 && !c.Failed()) {
      // What the writer writes of a value, the reader reads back the same.
      BOStream out;
      h.WriteTokens(out);
      const std::vector<UByte> written = out.Bytes();
      BfCursor again(written);
      const ExprHolder back = reader.Evaluate(again, perMember);
      if (again.Failed() || again.Offset() != written.size() || !back.Equals(h)) {
        __builtin_trap();
      }
    }
    if (turn % 4 == 2 && !c.Failed()) {
      // A position written reads back whole, from its code 30 to its last byte.
      BOStream out;
      h.WriteTokens(out);
      const std::vector<UByte> written = out.Bytes();
      BfCursor again(written);
      if (again.Byte() != BF_POSITION) __builtin_trap();
      reader.getposition(again);
      if (again.Failed() || again.Offset() != written.size()) __builtin_trap();
    }
    Exercise(h);
  }
  for (auto& it : g_items) ClearUIDEntry(it.uniqueID.count);
  fuzz::ReportIfVerbose();
  return 0;
}
