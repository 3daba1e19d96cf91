// The stored squadron diary (the diary part of a campaign save): the input is read as the save
// reads it. A diary read stays within its arrays and text area under every walker and text
// service, and writes back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/campaign_reset.h"
#include "campaign/diary_texts.h"
#include "campaign/squad_diary.h"
#include "fuzz_support.h"

namespace {

void WalkDiary() {
  DiaryData& d = SquadDiary::data;
  for (DiaryText* t = SquadDiary::FirstEntry(); t != nullptr; t = SquadDiary::NextEntry(t)) {
    const SLong ref = SquadDiary::RefOfEntry(t);
    (void)SquadDiary::SquadOfEntry(t);
    if (const char* s = SquadDiary::EntryText(t)) {
      const std::size_t room = static_cast<std::size_t>(d.TextAreaSize() - t->text);
      if (strnlen(s, room) == room) __builtin_trap();
    }
    (void)SquadDiary::EntryTextRoom(t);
    (void)DiaryOutcomeText(*t);
    const int g = SquadDiary::RaidGroupOf(ref);
    (void)DiarySquadText(ref, g);
    (void)SquadDiary::NextTextOfSquad(t);
  }
  for (SLong n = 0; n <= d.lwSquads.last; ++n) {
    const SLong ref = n | DIARY_LW_REF;
    (void)SquadDiary::NextEntryOfSquad(ref);
    (void)SquadDiary::PrevEntryOfSquad(ref);
    (void)SquadDiary::NextLWSquadSameGroup(static_cast<int>(n));
    const int g = SquadDiary::RaidGroupOf(ref);
    (void)SquadDiary::FirstInterceptOfDay(g);
    (void)SquadDiary::NextRaidGroupSameDay(g);
    (void)SquadDiary::FirstLWSquadOfRaidGroup(g);
  }
  for (SLong n = 0; n <= d.rafSquads.last; ++n) {
    (void)SquadDiary::NextRAFSquadSameIntercept(static_cast<int>(n));
    const int i = SquadDiary::InterceptOfSquad(n);
    (void)SquadDiary::NextInterceptSameRaid(i);
    (void)SquadDiary::FirstRAFSquadOfIntercept(i);
    (void)SquadDiary::DayOfRaidGroup(SquadDiary::RaidGroupOfIntercept(i));
  }
  for (SLong n = 0; n <= d.days.last; ++n)
    (void)SquadDiary::FirstRaidGroupOfDay(static_cast<int>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  campaign::ResetForTests();
  const std::vector<UByte> before = SquadDiary::Write();
  if (!SquadDiary::Read(data, size)) {
    // A refused diary leaves the one there as it was.
    if (SquadDiary::Write() != before) __builtin_trap();
  } else {
    WalkDiary();
    // Entries and texts added to a read diary stay inside it.
    const int t = SquadDiary::AddTextEntry(0, false);
    SquadDiary::SetEntryText(SquadDiary::data.texts.At(t), std::string(600, 'x'));
    SquadDiary::AddDay();
    WalkDiary();
    const std::vector<UByte> once = SquadDiary::Write();
    if (!SquadDiary::Read(once.data(), once.size())) __builtin_trap();
    if (SquadDiary::Write() != once) __builtin_trap();
  }
  fuzz::ReportIfVerbose();
  campaign::ResetForTests();
  return 0;
}
