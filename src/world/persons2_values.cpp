// The value-level readers of the battlefield reader: counts, values, global references,
// set-value statements, times, events and texts.

#include <cstdio>

#include "world/bf_codes.h"
#include "world/expr_classes.h"
#include "world/expr_tree.h"
#include "world/global_vars.h"
#include "world/persons2.h"
#include "world/persons2_internal.h"

namespace {

// These are the codes IndexOperand can decode. The negated constants are left out, so a global
// index is never read from one.
bool IsIndexCode(int code) {
  return code == BF_INT || code == BF_UBYTE || code == BF_UWORD || code == BF_INT_ALT;
}

// The operand of an integer constant code (8, 9, 10 or 11).
ULong IndexOperand(BfCursor& c, UByte code) {
  // The default branch reads four bytes for whatever code arrives, so callers must first have
  // IsIndexCode accept the code.
  switch (code) {
    case BF_UBYTE:
      return c.Byte();
    case BF_UWORD:
      return c.Word();
    default:
      return c.Long();
  }
}

}  // namespace

// Without a prefix nothing is consumed and the single value ahead counts as a list of one. With
// it, the prefix and the count byte are consumed, giving 0 to 255.
int Persons2::ReadCount(BfCursor& c) {
  if (c.Peek() != BF_LIST_PREFIX) return 1;
  c.Byte();
  return c.Byte();
}

// Reads one complete value and recurses through ReadRnd, ReadSelect and ReadList for compound
// ones. perMember is only handed down; ReadList is where it selects a different expression type.
ExprHolder Persons2::Evaluate(BfCursor& c, bool perMember) {
  // Codes the evaluator does not know are passed over: the value after them is read instead.
  while (true) {
    const UByte code = c.Byte();
    // This check ends the loop when the data run out among codes that yield no value; the caller
    // then gets an empty holder.
    if (c.Failed()) return ExprHolder();
    switch (code) {
      case BF_INT:
      case BF_INT_ALT:
        return ExprHolder(static_cast<SLong>(c.Long()));
      case BF_UBYTE:
        return ExprHolder(static_cast<SLong>(c.Byte()));
      case BF_UWORD:
        return ExprHolder(static_cast<SLong>(c.Word()));
      case BF_NEG_INT:
      case BF_NEG_INT_ALT:
        // A plain minus would overflow for the operand 0x80000000. The byte and word forms below
        // cannot overflow, so they negate directly.
        return ExprHolder(expr_tree::Sub(0, static_cast<SLong>(c.Long())));
      case BF_NEG_UBYTE:
        return ExprHolder(-static_cast<SLong>(c.Byte()));
      case BF_NEG_SWORD:
        // The word is taken as signed before it is negated: 0xFFFF is -1 and yields 1, and 0x8000
        // yields 32768.
        return ExprHolder(-static_cast<SLong>(static_cast<SWord>(c.Word())));
      case BF_GLOBREF:
        return ReadGlobalRef(c);
      case BF_RND:
        return ReadRnd(c, perMember);
      case BF_SELECT:
        return ReadSelect(c, perMember);
      case BF_LIST:
        return ReadList(c, perMember);
      case BF_LIST_PREFIX:
        Report(__LINE__, "Not expecting linklist just here in evaluate!");
        break;
      default:
        break;
    }
  }
}

ExprHolder Persons2::ReadGlobalRef(BfCursor& c) {
  const int next = c.Peek();
  if (!IsIndexCode(next)) {
    // The index stays unread; what follows is read as the next element.
    Report(__LINE__, "Unexpected construct while getting global index");
    return ExprHolder();
  }
  // Byte() consumes the code that was only peeked at. The cursor is passed by reference, so the
  // operand is read from behind it.
  const ULong index = IndexOperand(c, c.Byte());
  // Failure is tested before the range, so data that end early are not also reported as a bad
  // index.
  if (c.Failed()) return ExprHolder();
  if (!IsGlobalVarIndex(index)) {
    char text[64];
    std::snprintf(text, sizeof text, "Global variable number %u out of range", index);
    Report(__LINE__, text);
    return ExprHolder();
  }
  NoteGlobalRef(index);
  return ExprHolder(std::make_unique<GlobRefExpr>(index));
}

// Callers pass the count read minus the operands they use, so zero or less means no surplus.
// ReadRnd with five operands passes 2, and skipping those two leaves the cursor behind the whole
// list.
void Persons2::DropExtraValues(BfCursor& c, int count) {
  if (count <= 0) return;
  Report(__LINE__, persons2_messages::kTooMany);
  for (int i = 0; i < count && !c.Failed(); ++i) SkipValue(c);
}

// When the nesting limit refuses, SkipValue still consumes the operands, with or without a count
// prefix, so the caller continues at the next element. Operands 10 and 5 give base 10, steps 5 and
// step size 1; a count of 0 leaves steps empty.
ExprHolder Persons2::ReadRnd(BfCursor& c, bool perMember) {
  ReadDepth depth(*this);
  if (!depth) {
    Report(__LINE__, persons2_messages::kTooDeep);
    SkipValue(c);
    return ExprHolder();
  }
  auto rnd = std::make_unique<RndExpr>();
  const int n = ReadCount(c);
  // One operand: steps; two: base, steps; three: base, steps, step size. Base 0 and step
  // size 1 where they are not given.
  if (n <= 1) {
    rnd->base.SetValue(0);
    if (n == 1) rnd->steps = Evaluate(c, perMember);
  } else {
    rnd->base = Evaluate(c, perMember);
    rnd->steps = Evaluate(c, perMember);
    if (n >= 3) rnd->stepsize = Evaluate(c, perMember);
    DropExtraValues(c, n - 3);
  }
  if (n < 3) rnd->stepsize.SetValue(1);
  return ExprHolder(std::move(rnd));
}

// Operands are positional, so a later one can only be given together with all those before it.
// Refused nesting is skipped as in ReadRnd.
ExprHolder Persons2::ReadSelect(BfCursor& c, bool perMember) {
  ReadDepth depth(*this);
  if (!depth) {
    Report(__LINE__, persons2_messages::kTooDeep);
    SkipValue(c);
    return ExprHolder();
  }
  auto sel = std::make_unique<SelExpr>();
  const int n = ReadCount(c);
  // Base (never per member), number of steps, step size, divisor.
  if (n >= 1) sel->base = Evaluate(c, false);
  if (n >= 2) sel->steps = Evaluate(c, perMember);
  if (n >= 3) sel->stepsize = Evaluate(c, perMember);
  // The divisor gets no default here; with fewer than four operands it stays as SelExpr
  // constructed it.
  if (n >= 4) sel->divisor = Evaluate(c, perMember);
  DropExtraValues(c, n - 4);
  // The defaults of the operands not given.
  if (n < 2) sel->steps.SetValue(0);
  if (n < 3) sel->stepsize.SetValue(1);
  return ExprHolder(std::move(sel));
}

// The same data build two different expressions. Per member, all n values become entries;
// otherwise the first value is the index and the other n - 1 are the entries, so a count of 4
// gives an index and three entries.
ExprHolder Persons2::ReadList(BfCursor& c, bool perMember) {
  ReadDepth depth(*this);
  if (!depth) {
    Report(__LINE__, persons2_messages::kTooDeep);
    SkipValue(c);
    return ExprHolder();
  }
  const int n = ReadCount(c);
  bool full = false;
  if (perMember) {
    auto list = std::make_unique<ListFormExpr>();
    for (int i = 0; i < n && !c.Failed(); ++i) {
      // The value is evaluated before Append can refuse it, so surplus entries are still consumed.
      // The flag keeps the report to one per list.
      if (!list->Append(Evaluate(c, true))) full = true;
    }
    if (full) Report(__LINE__, persons2_messages::kTooMany);
    return ExprHolder(std::move(list));
  }
  auto list = std::make_unique<ListExpr>();
  if (n > 0) list->index = Evaluate(c, false);
  for (int i = 1; i < n && !c.Failed(); ++i) {
    if (!list->Append(Evaluate(c, false))) full = true;
  }
  if (full) Report(__LINE__, persons2_messages::kTooMany);
  return ExprHolder(std::move(list));
}

// Passes over one value without building it, using a counter instead of recursion, so nesting
// depth costs no stack. For a prefix with count 2 followed by two byte constants, pending goes 1,
// 2, 1, 0.
void Persons2::SkipValue(BfCursor& c) {
  // Values still to pass over; a list prefix stands for its count of values.
  size_t pending = 1;
  while (pending > 0 && !c.Failed()) {
    const UByte code = c.Byte();
    if (c.Failed()) return;
    switch (code) {
      case BF_INT:
      case BF_INT_ALT:
      case BF_NEG_INT:
      case BF_NEG_INT_ALT:
        c.Skip(4);
        --pending;
        break;
      case BF_UBYTE:
      case BF_NEG_UBYTE:
        c.Skip(1);
        --pending;
        break;
      case BF_UWORD:
      case BF_NEG_SWORD:
        c.Skip(2);
        --pending;
        break;
      case BF_TEXT_A:
      case BF_TEXT_B:
      case BF_TEXT_C:
        // The inner Byte() reads the text's length, and that many bytes are then skipped.
        c.Skip(c.Byte());
        --pending;
        break;
      case BF_LIST_PREFIX:
        // The list uses up one pending value and adds its own count, so an empty list simply
        // completes one. pending is at least 1 here, so the subtraction cannot wrap.
        pending = pending - 1 + c.Byte();
        break;
      case BF_UNDEFINED:
        Report(__LINE__, "Encountered -1 in throwtree. This means undefined!");
        break;
      // Codes such as BF_RND or BF_GLOBREF have no operand bytes of their own. Leaving pending
      // unchanged makes the value or list after them complete them.
      default:
        break;
    }
  }
}

// Unlike ReadGlobalRef, this consumes codes until an index constant turns up. The result
// 0xFFFFFFFF goes with a failed cursor, which ReadSetVal tests before it looks at the index.
ULong Persons2::ReadGlobalIndex(BfCursor& c) {
  while (true) {
    const UByte code = c.Byte();
    if (c.Failed()) return 0xFFFFFFFFu;
    if (IsIndexCode(code)) return IndexOperand(c, code);
    const bool refused = (code >= BF_NEG_INT && code <= BF_NEG_INT_ALT) ||
                         (code >= BF_RND && code <= BF_LIST) || code == BF_LIST_PREFIX;
    if (refused) Report(__LINE__, "Unexpected construct while getting global index");
  }
}

void Persons2::ReadSetValOperands(BfCursor& c, SetValEntry& out) {
  // A wrong count is only reported; exactly one index and one value are read whatever it says.
  if (ReadCount(c) != 2) Report(__LINE__, "There must be an Lvalue and an RValue in SetVal");
  out.index = ReadGlobalIndex(c);
  out.value = Evaluate(c, false);
}

// Both operands are consumed before the checks, so a statement refused for its index still leaves
// the cursor behind it. Only a true result means that out may be used.
bool Persons2::ReadSetVal(BfCursor& c, SetValEntry& out) {
  ReadSetValOperands(c, out);
  if (c.Failed()) return false;
  if (!IsGlobalVarIndex(out.index)) {
    char text[64];
    std::snprintf(text, sizeof text, "Global variable number %u out of range", out.index);
    Report(__LINE__, text);
    return false;
  }
  return true;
}

// Hands the assignment to SetGlobal at once, whereas ReadEventBody stores the same kind of entry
// in the event record.
void Persons2::DoSetVal(BfCursor& c) {
  SetValEntry entry;
  if (ReadSetVal(c, entry)) SetGlobal(entry);
}

// The parts are tagged and may come in any order; a part that is not given leaves its holder
// untouched. Minutes 30 followed by hours 6 fills mins and hours and leaves secs as it was.
void Persons2::ReadTime(BfCursor& c, ExprHolder& hours, ExprHolder& mins, ExprHolder& secs) {
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    ExprHolder* target = nullptr;
    const char* repeated = nullptr;
    switch (code) {
      case BF_HOURS:
        target = &hours;
        repeated = "Hours repeated";
        break;
      case BF_MINS:
        target = &mins;
        repeated = "Mins repeated";
        break;
      case BF_SECS:
        target = &secs;
        repeated = "Seconds repeated";
        break;
      default:
        // Passed over alone; it counts as one of the n.
        continue;
    }
    // A repeated part is reported, but the later value still replaces the earlier one. The test
    // needs holders that were empty before the first part was read.
    if (!target->IsEmpty()) Report(__LINE__, repeated);
    *target = Evaluate(c, false);
  }
}

// The result is bounded by length, 0 to 255, and no terminator is added, so it must not be used as
// a C string. On false, text is left unset.
bool Persons2::ReadText(BfCursor& c, const char*& text, int& length) {
  length = c.Byte();
  if (c.Failed()) return false;
  const UByte* at;
  if (!c.Bytes(static_cast<size_t>(length), at)) return false;
  text = reinterpret_cast<const char*>(at);
  return true;
}

// The new record becomes the head of the list before its body is read, so the list runs from the
// last event read to the first. Moving the pointer does not move the record, so body stays valid.
void Persons2::ReadEvent(BfCursor& c, std::unique_ptr<InfoEvent>& list) {
  auto record = std::make_unique<InfoEvent>();
  InfoEvent& body = *record;
  record->next = std::move(list);
  list = std::move(record);
  ReadEventBody(c, body);
}

// Without a list prefix the event is a single value and the set-value counts are not touched.
// Nested bodies fill the same record, so their statements share its one limit.
void Persons2::ReadEventBody(BfCursor& c, InfoEvent& record) {
  if (c.Peek() != BF_LIST_PREFIX) {
    record.value = Evaluate(c, false);
    return;
  }
  const int n = ReadCount(c);
  // A condition that fails drops the set-value statements after it.
  SLong keep = 1;
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    if (c.Failed()) break;
    switch (code) {
      case BF_SETVAL: {
        SetValEntry entry;
        // The statement is read before keep is tested, because a dropped one must still be
        // consumed.
        if (!ReadSetVal(c, entry) || keep == 0) break;
        if (record.count >= EVENT_MAX_SETVALS) {
          Report(__LINE__, persons2_messages::kTooMany);
          break;
        }
        record.setvals[static_cast<size_t>(record.count++)] = std::move(entry);
        break;
      }
      case BF_EVENTS: {
        if (keep == 0) Report(__LINE__, "Can't nest ignore stuff!");
        ReadDepth depth(*this);
        if (!depth) {
          Report(__LINE__, persons2_messages::kTooDeep);
          SkipValue(c);
          break;
        }
        ReadEventBody(c, record);
        break;
      }
      case BF_START_TIME:
        ReadTime(c, record.starthours, record.startmins, record.startsecs);
        break;
      case BF_SECOND_TIME:
        ReadTime(c, record.secondhours, record.secondmins, record.secondsecs);
        break;
      case BF_TEXT_A: {
        const char* text;
        int length;
        if (ReadText(c, text, length)) TextString(text, length, BF_TEXT_A);
        break;
      }
      case BF_TEXT_B: {
        const char* text;
        int length;
        // The latest condition decides alone: after a result of 0, a later nonzero one lets the
        // following statements in again.
        if (ReadText(c, text, length)) keep = EventCondition(text, length, record);
        break;
      }
      default:
        Report(__LINE__, "Type of symbol not valid in Events mid level");
        break;
    }
  }
  // An outer body writes this after its nested ones, so the final value covers their statements
  // too.
  record.finalcount = record.count;
}
