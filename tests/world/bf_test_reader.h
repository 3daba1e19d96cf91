/*
 * Logs the calls that the overridden Persons2 steps receive, so that a test can compare them with
 * the tokens it supplied. Counters tell how often a step ran, and the vectors keep arguments in
 * call order. A test fills the sequence before a load, and NextBattlefield deals it out through an
 * index that is not rewound. Nothing here clears the logs, so a reader used for several reads
 * accumulates them.
 */
#pragma once
// A battlefield reader for the tests: records what its steps receive.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "world/global_vars.h"
#include "world/persons2.h"

class RecordingReader : public Persons2 {
 public:
  explicit RecordingReader(World* world = nullptr) : Persons2(world, 0) {}

  struct Text {
    std::string text;
    int code;
  };

  void BeginLoad() override { ++beginLoads; }
  void BeginFile() override { ++beginFiles; }
  SLong EndFile() override {
    ++endFiles;
    modesSeen.push_back(mode);
    indexesSeen.push_back(bfindex);
    return 0;
  }
  SLong EndLoad() override {
    ++endLoads;
    return 0;
  }
  SLong FixUpFile() override {
    ++fixUps;
    return 0;
  }
  // Once the pairs run out, each further call gives file 0 and BF_SEQUENCE_DONE, and the index
  // stays at the end.
  FileNum NextBattlefield(ULong& position) override {
    if (next < sequence.size()) {
      position = sequence[next].second;
      return sequence[next++].first;
    }
    position = BF_SEQUENCE_DONE;
    return 0;
  }
  void TakeEvents(std::unique_ptr<InfoEvent>& list, item* record) override {
    eventRecordsNull.push_back(record == nullptr);
    // Moving the list in leaves the caller's pointer null.
    events.push_back(std::move(list));
  }
  void TextString(const char* text, int length, int code) override {
    texts.push_back(Text{std::string(text, static_cast<size_t>(length)), code});
  }
  SLong EventCondition(const char* text, int length, InfoEvent&) override {
    conditions.emplace_back(text, static_cast<size_t>(length));
    // Exactly "yes" is true, and any other text, even "Yes", is false.
    return std::string(text, static_cast<size_t>(length)) == "yes" ? 1 : 0;
  }
  void SetGlobal(const SetValEntry& entry) override {
    setGlobals.emplace_back(entry.index, entry.value.Value());
    // Logging comes first, then the base class still handles the entry.
    Persons2::SetGlobal(entry);
  }
  void NoteGlobalRef(ULong index) override { notedRefs.push_back(index); }
  void SetInstanceClock(SLong centiseconds) override { clocks.push_back(centiseconds); }

  // (file, position word) pairs that NextBattlefield gives in turn.
  std::vector<std::pair<FileNum, ULong>> sequence;
  size_t next = 0;

  int beginLoads = 0, beginFiles = 0, endFiles = 0, endLoads = 0, fixUps = 0;
  std::vector<SLong> modesSeen, indexesSeen;
  std::vector<std::unique_ptr<InfoEvent>> events;
  std::vector<bool> eventRecordsNull;
  std::vector<Text> texts;
  std::vector<std::string> conditions;
  std::vector<std::pair<ULong, SLong>> setGlobals;
  std::vector<ULong> notedRefs;
  std::vector<SLong> clocks;
};
