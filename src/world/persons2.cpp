/*
 * Drives the loading of battlefields from sequence to single statement. LoadBattlefields asks
 * NextBattlefield for file numbers, LoadBattlefieldFile fetches each file and skips its title,
 * LoadBattlefieldFromMemory checks the start code, and ReadTopLevel dispatches on the element
 * codes. The layers share bfindex, world, mode and loadingFile_, so reports and virtual steps
 * depend on the load in progress. The default steps at the end let a reader walk a stream without
 * building anything, though set-value statements still change the globals.
 */
#include "world/persons2.h"

#include <cstdio>
#include <cstring>

#include "core/error_reporter.h"
#include "core/file_block.h"
#include "core/file_man.h"
#include "world/bf_codes.h"
#include "world/expr_tree.h"
#include "world/global_vars.h"
#include "world/net_hooks.h"
#include "world/persons2_internal.h"

namespace {
const char kPersons2Source[] = "BFIELDS\\Persons2";
}  // namespace

Persons2::Persons2(World* w, SLong creationValue) : creationvalue(creationValue), world(w) {
  if (w != nullptr) ActivateUIDTable();
}

Persons2::~Persons2() = default;

void Persons2::Report(int line, const char* text) {
  if (loadingFile_.empty()) {
    _Error.SetErrorLocation(kPersons2Source, line).FatalError("%s", text);
  } else {
    _Error.SetErrorLocation(kPersons2Source, line)
        .FatalError("%s (battlefield %s)", text, loadingFile_.c_str());
  }
}

// ---- Load entry points ----

void Persons2::LoadBattlefieldFromMemory(World* w, BfCursor& cursor, SLong index, SLong queryMode) {
  const SLong savedIndex = bfindex;
  bfindex = index;
  // Runs with the new bfindex but still the previous world and mode, which are set just after it.
  BeginFile();
  world = w;
  if (queryMode != 0) mode = queryMode;
  depth_ = 0;
  if (cursor.Byte() != BFSAVE) Report(__LINE__, "Battlefield didn't start with BFSAVE!");
  ReadTopLevel(cursor);
  if (cursor.Failed()) Report(__LINE__, persons2_messages::kEndedEarly);
  EndFile();
  // A query puts the earlier index back; a normal load leaves its own index in place.
  if (queryMode != 0) bfindex = savedIndex;
  mode = 0;
}

void Persons2::LoadBattlefieldFile(World* w, FileNum file, SLong index, SLong queryMode) {
  // An index outside the table is still loaded, only not recorded in a slot.
  if (index >= 0 && index < UID_LIST_SIZE) SetBattlefieldSlot(index, file);
  // The block goes back to the cache when it leaves scope, however the load ends.
  fileblock block(file);
  const auto* data = static_cast<const UByte*>(block.getdata());
  char text[80];
  if (data == nullptr) {
    std::snprintf(text, sizeof text, "Battlefield file %04x could not be loaded", file);
    Report(__LINE__, text);
    return;
  }
  const size_t size = block.getsize();
  // What goes wrong in the file is told with its path.
  File_Man.namenumberedfile(file, loadingFile_);
  // The leading title ends at the first zero byte.
  const void* zero = size > 0 ? std::memchr(data, 0, size) : nullptr;
  if (zero == nullptr) {
    std::snprintf(text, sizeof text, "Battlefield file %04x has no end to its title", file);
    Report(__LINE__, text);
  } else {
    // Reading starts just past the zero: with a 3-character title in a 20-byte file, the cursor
    // covers offsets 4 to 19.
    BfCursor cursor(static_cast<const UByte*>(zero) + 1, data + size);
    LoadBattlefieldFromMemory(w, cursor, index, queryMode);
  }
  // Must be cleared, or reports from a later in-memory load would name this file.
  loadingFile_.clear();
}

void Persons2::LoadBattlefields(World* w) {
  querycounter = 0;
  GetNetHooks().syncRandomState();
  ResetUIDBands();
  BeginLoad();
  ULong position = 0;
  SLong counter = 0;
  do {
    const FileNum file = NextBattlefield(position);
    // Tested before the file of the same step is loaded, so its items are read with the clock
    // already set. A start of 28800 seconds gives 2880000.
    if (position == BF_SEQUENCE_CLOCK && inst != nullptr) {
      // The global holds the start time in seconds; the clock counts centiseconds.
      SetInstanceClock(expr_tree::Mul(GlobalVarValue(GLOBAL_MISSION_START_SECONDS), 100));
    }
    // A zero file uses up no index. A file returned together with BF_SEQUENCE_DONE is still
    // loaded, since the loop tests position afterwards.
    if (file != 0) {
      LoadBattlefieldFile(w, file, counter, 0);
      FixUpFile();
      ++counter;
    }
  } while (position != BF_SEQUENCE_DONE);
  EndLoad();
}

// ---- Top level ----

void Persons2::ReadTopLevel(BfCursor& c) {
  ownerUID = 0;
  const int n = ReadCount(c);
  for (int i = 0; i < n && !c.Failed(); ++i) {
    const UByte code = c.Byte();
    // Keeps a stream that ends here from also being reported as an invalid symbol.
    if (c.Failed()) break;
    switch (code) {
      case BF_BLOCK:
        ReadBlock(c);
        break;
      case BF_GRNDGRP:
        ReadGrndGrp(c);
        break;
      case BF_AIRGRP:
        ReadAirGrp(c);
        break;
      case BF_ROUTE:
        ReadRoute(c);
        break;
      case BF_ITEM:
        ReadItem(c, 1);
        break;
      case BF_SETVAL:
        DoSetVal(c);
        break;
      case BF_EVENTS: {
        // Whatever TakeEvents leaves in the list is freed at the end of this case.
        std::unique_ptr<InfoEvent> list;
        ReadEvent(c, list);
        TakeEvents(list, nullptr);
        break;
      }
      case BF_TEXT_A:
      case BF_TEXT_B:
      case BF_TEXT_C: {
        const char* text;
        int length;
        if (ReadText(c, text, length)) TextString(text, length, code);
        break;
      }
      default:
        // Only the code byte has been consumed, so the next pass takes the following byte as a
        // code.
        Report(__LINE__, "Type of symbol not valid in BattleField top level");
        break;
    }
  }
}

// ---- Default steps ----

FileNum Persons2::NextBattlefield(ULong& position) {
  // Ends LoadBattlefields after one pass, with BeginLoad and EndLoad still called.
  position = BF_SEQUENCE_DONE;
  return 0;
}

void Persons2::TakeEvents(std::unique_ptr<InfoEvent>&, item*) {}

void Persons2::TextString(const char*, int, int) {}

SLong Persons2::EventCondition(const char*, int, InfoEvent&) {
  return 1;
}

void Persons2::SetGlobal(const SetValEntry& entry) {
  if (!SetGlobalVar(entry.index, entry.value.Value())) {
    char text[64];
    std::snprintf(text, sizeof text, "Global variable %u can't be set", entry.index);
    Report(__LINE__, text);
  }
}

void Persons2::NoteGlobalRef(ULong) {}

void Persons2::SetInstanceClock(SLong) {}
