#pragma once
// Phrase codes and their expansion. A code's high byte is its group, its low byte the phrase;
// every phrase is at once a recorded piece of speech and a string-table text. A code with low
// byte 0 is an expansion: it is replaced by the phrases that the message's items call for
// (call signs, numbers, bearings, ranges, heights, places).

#include <array>
#include <string>
#include <vector>

#include "core/types.h"
#include "sound/speech_context.h"

struct Coords3D;
class item;

namespace phrases {

constexpr int kGroups = 130;
// The marker text before the first group, and group 0's phrase 0.
constexpr SLong kTextMarker = 22001;
constexpr SLong kFirstTextBase = 22002;
// The place named when a point lies outside the place grid.
constexpr UWord kFallbackPlace = 16110;
constexpr UWord kPlaceGridFile = 0x8F0A;

struct GroupRow {
  SLong speechFile;  // 0xAE01 + group
  SLong addend;
  SLong divisor;
  SLong textBase;
};

// The group's row; rows outside 0..129 are zero.
const GroupRow& PhraseGroup(int group);
// Phrases of a group (phrase 0 included): a phrase at or past it says nothing.
int GroupSize(int group);
// (value + addend) / divisor of a measured group, summed in 32 bits.
SLong MeasuredIndex(int group, SLong value);

// The string id of a code: menu texts for 0xFF00..0xFF05, else the group's base + phrase.
SLong PhraseTextId(UWord code);
// Appends the text of each code in order.
void PhrasesToText(const PhraseList& list, std::string& out);

// Appends the phrases of one code to the context.
int ExpandPhrase(SpeechContext& context, UWord code);
// The digits of n, at least minDigits of them, most significant first.
void SayNumber(SpeechContext& context, SLong n, int minDigits);

// The text codes of a script (a script word from 0x10000 or a single phrase) with its items,
// voice 31.
void ScriptPhrases(PhraseList& out, ULong script, item* caller, item* target, item* callee,
                   const RadioExtra& extra, UWord randomWord = 0);
// The text codes of a message.
void MessagePhrases(PhraseList& out, const RadioMessage& message);
// The list naming an item; without an item, kind 8, 10 or 11 names a ground station.
void ItemPhrases(PhraseList& out, item* it, SLong kind);
// A point as a place, or as distance and direction from the nearest place.
void DescribePoint(std::string& out, const Coords3D& point);
// A packed position: bits 0-15 place UID, 16-19 compass sector, 20-31 distance in km.
void PackedPositionText(std::string& out, ULong packed);
// The text of a message for the log: the whole message, or only who speaks.
void MessageLogText(std::string& out, const RadioMessage& message, bool speakerOnly);
// The same for the queue's log position (0 previous, 1 current, 2 next); nothing for none.
void LogText(std::string& out, SLong position, bool speakerOnly);

// The place grid (file 0x8F0A), loaded on first use; tests hand in their own image.
void SetPlaceGrid(const std::vector<UByte>& image);
// The UID of the nearest place at a point.
UWord NearestPlace(SLong x, SLong z);
// The place phrase of a UID (0 when its band has no place group or the phrase is past it).
UWord PlacePhrase(UWord uid);
// The place group of a band's first UID; -1 for none.
int PlaceGroupOfBand(UWord band);

// The radio's controller call sign (groups 0x25, 0x26), 1 on.
void SetController(SLong index);

void ResetForTests();

}  // namespace phrases
