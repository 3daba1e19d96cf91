/*
 * Translates between the session's message structures and their packed bytes, and decides whether
 * received bytes have a size that fits their type. A receiver first asks for the type, then has
 * the size checked, then tests whether the type is reserved to the host, and after that calls the
 * matching reader. Most readers get no size and read at fixed offsets, so they depend on that
 * order. Numbers are stored byte by byte with the lowest first, which makes the format independent
 * of the machine's byte order and alignment.
 */
#include "net/session_messages.h"

#include <cstring>

#include "platform/net/wire.h"

// An AC_STATE message may fill a whole network message, so its limit must move together with the
// platform's.
static_assert(msg::AC_STATE_MAX == platform::net::kMaxMessage);

namespace msg {

namespace {

// A fixed size, or a header with a count of elements read from the message.
struct SizeRule {
  // PLAYER_STATE shows how a row is read: a header of 45 bytes, 3 bytes per element, and a count
  // of 4 bytes at offset 41. With 10 elements the message must be exactly 45 + 30 = 75 bytes long.
  SLong type;
  size_t size;  // the fixed size, or the header's
  size_t element = 0;
  // Where the count is: 0 none (fixed), else its offset; width 1, 2 or 4.
  size_t countAt = 0;
  // This field, not countAt, tells a fixed size from a counted one: 0 means fixed.
  size_t countWidth = 0;
  // Tested before the count is multiplied, which keeps the computed size small.
  size_t countMax = 0;
};

// Variable messages whose count is implied by the size or bounded only by a maximum are checked
// in CheckSize itself.
constexpr SizeRule kRules[] = {
    {PLAYER_INFO, PLAYER_MESSAGE_SIZE},
    {PLAYER_JOINED, PLAYER_MESSAGE_SIZE},
    {PLAYER_LEAVING, STANDARD_SIZE},
    {CHAT, PLAYER_MESSAGE_SIZE},
    {HELLO, STANDARD_SIZE},
    {STATUS, STANDARD_SIZE},
    {GAME_PREFS, 31},
    {GAME_STARTING, STANDARD_SIZE},
    {IN_BATTLE, STANDARD_SIZE},
    {JOIN_REQUEST, JOIN_REQUEST_SIZE},
    {VISITOR, VISITOR_SIZE},
    {RESYNC_REQUEST, STANDARD_SIZE},
    {PREFS_REQUEST, STANDARD_SIZE},
    {BATTLEFIELD_REQUEST, STANDARD_SIZE},
    {SLOT_REQUEST, SLOT_MESSAGE_SIZE},
    {SLOT_ANSWER, SLOT_MESSAGE_SIZE},
    {SETTINGS_REQUEST, SETTINGS_SIZE},
    {SESSION_SETTINGS, SETTINGS_SIZE},
    {INFO_REQUEST, STANDARD_SIZE},
    {PLAYER_STATE, 45, 3, 41, 4, 65536},
    {JOIN_REPLY, JOIN_REPLY_SIZE},
    {GAME_DATA_REQUEST, STANDARD_SIZE},
    {AC_ANIM, 12, 3, 8, 4, 65536},
    {MOBILE_STATE, 46},
    {MOBILE_ANIM, 12, 3, 8, 4, 65536},
    {QUICK_MESSAGES, QUICK_MESSAGES_SIZE},
    {QUICK_REQUEST, STANDARD_SIZE},
    {RESYNC_DONE, STANDARD_SIZE},
    {WEATHER_REQUEST, STANDARD_SIZE},
    {WEATHER, 143},
    {STATE_HEADER, STANDARD_SIZE},
    {STATE_CHUNK, 520},
    {READY_FOR_RESYNC, STANDARD_SIZE},
    {RESYNC_ABORT, STANDARD_SIZE},
    {LEFT_BATTLE, STANDARD_SIZE},
    {MESSAGE_LIST_HEADER, STANDARD_SIZE},
    {MESSAGE_LIST_ENTRY, 8, 1, 6, 2, 65535},
    {GAME_OVER, STANDARD_SIZE},
    {LOST_AIRCRAFT, STANDARD_SIZE},
    {CAMPAIGN_HEADER, STANDARD_SIZE},
    {CAMPAIGN_CHUNK, 520},
    {RANDOM_REQUEST, STANDARD_SIZE},
    {LIVE_LIST, 6, 2, 4, 2, 65535},
    {RANDOM_STATE, 118},
    {AIRCRAFT_UID, STANDARD_SIZE},
    {SLOT_TABLE_ALL, STANDARD_SIZE},
    {SLOT_TABLE_GROUP, STANDARD_SIZE},
    {SLOT_TABLE_CHUNK, 524},
    {AIRCRAFT_COUNT, STANDARD_SIZE},
    {MOBILE_COUNT, STANDARD_SIZE},
    {UID_REQUEST, STANDARD_SIZE},
    {DECISION_TABLE, 5, 3, 4, 1, 128},
    {CLIENT_READY, STANDARD_SIZE},
    {HOST_GO, STANDARD_SIZE},
};

// The session handler drops these types when the sender is not the host. A new type that the host
// alone may send must be entered here, or it is accepted from other players as well; a type
// without a size rule is refused altogether.
constexpr SLong kHostTypes[] = {
    GAME_PREFS,     GAME_STARTING,    SLOT_ANSWER,      SESSION_SETTINGS,    JOIN_REPLY,
    AC_STATE,       AC_ANIM,          MOBILE_STATE,     MOBILE_ANIM,         BATTLEFIELD_BLOCK,
    WEATHER,        STATE_HEADER,     STATE_CHUNK,      MESSAGE_LIST_HEADER, MESSAGE_LIST_ENTRY,
    LOST_LIST,      CAMPAIGN_HEADER,  CAMPAIGN_CHUNK,   LIVE_LIST,           RANDOM_STATE,
    SLOT_TABLE_ALL, SLOT_TABLE_GROUP, SLOT_TABLE_CHUNK, AIRCRAFT_COUNT,      MOBILE_COUNT,
    DECISION_TABLE, HOST_GO,          BARE_RANDOM};

// A battlefield block: type, sequence number, band and ID, then mask bytes each followed by one
// int32 per set bit.
constexpr size_t kBlockHeader = 14;
// The list starts with its type; an entry is a key of four bytes and a position of one.
constexpr size_t kLostListHeader = 4;
constexpr size_t kLostEntry = 5;

// Walks from mask to mask. Mask 0x05 has two bits set and so takes 1 + 8 = 9 bytes, and a block
// with just that mask is 23 bytes long. If the last mask promises more values than there are, the
// walk ends beyond size and the block is refused without reading past it.
bool CheckBattlefieldBlock(const UByte* data, size_t size) {
  if (size < kBlockHeader) return false;
  size_t at = kBlockHeader;
  while (at < size) {
    const unsigned mask = data[at];
    at += 1 + 4 * static_cast<size_t>(__builtin_popcount(mask));
  }
  return at == size;
}

// The sender need not have terminated the text, so the last byte is overwritten with a zero.
template <size_t N>
void CopyField(char (&field)[N], const UByte* from) {
  std::memcpy(field, from, N);
  field[N - 1] = '\0';
}

// Writes the text alone and no padding, so the target must already be zero, as a newly made vector
// is. The last byte of the field is left untouched and serves as terminator.
template <size_t N>
void PutField(UByte* out, const char (&field)[N]) {
  std::memcpy(out, field, strnlen(field, N - 1));
}

}  // namespace

// The bytes 78 56 34 12 give 0x12345678. They are widened to unsigned before the shift, so a high
// top byte does not overflow a signed type.
SLong GetLong(const UByte* in) {
  return static_cast<SLong>(static_cast<ULong>(in[0]) | static_cast<ULong>(in[1]) << 8 |
                            static_cast<ULong>(in[2]) << 16 | static_cast<ULong>(in[3]) << 24);
}

UWord GetWord(const UByte* in) {
  return static_cast<UWord>(in[0] | in[1] << 8);
}

// Shifting the unsigned copy gives the two's complement bytes of a negative value: -1 becomes four
// times 0xff.
void PutLong(UByte* out, SLong v) {
  const ULong u = static_cast<ULong>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UByte>(u >> (8 * i));
}

void PutWord(UByte* out, UWord v) {
  out[0] = static_cast<UByte>(v);
  out[1] = static_cast<UByte>(v >> 8);
}

namespace {

// Demands the exact length, so neither a cut message nor one with extra bytes passes. Three types
// have checks of their own, the others go by the table, and an unknown type fails.
bool CheckTyped(const UByte* data, size_t size) {
  if (data == nullptr || size < 4) return false;
  const SLong type = GetLong(data);
  switch (type) {
    case AC_STATE:
      return size >= 8 && size <= AC_STATE_MAX;
    case BATTLEFIELD_BLOCK:
      return CheckBattlefieldBlock(data, size);
    case LOST_LIST:
      // The four bytes were checked above, so the subtraction cannot wrap. Three entries make 4 +
      // 15 = 19 bytes; 20 bytes are refused.
      return size >= kLostListHeader && (size - kLostListHeader) % kLostEntry == 0 &&
             (size - kLostListHeader) / kLostEntry <= LOST_LIST_MAX;
    default:
      break;
  }
  for (const SizeRule& rule : kRules) {
    if (rule.type != type) continue;
    if (rule.countWidth == 0) return size == rule.size;
    // The count lies inside the header, so the header must be complete before the count is read.
    if (size < rule.size) return false;
    ULong count = 0;
    if (rule.countWidth == 1) count = data[rule.countAt];
    if (rule.countWidth == 2) count = GetWord(data + rule.countAt);
    if (rule.countWidth == 4) count = static_cast<ULong>(GetLong(data + rule.countAt));
    if (count > rule.countMax) return false;
    return size == rule.size + rule.element * count;
  }
  return false;
}

}  // namespace

// True says just that a type could be named, not that the size fits it; callers must ask CheckSize
// as well.
bool MessageType(const UByte* data, size_t size, SLong& type) {
  if (data == nullptr) return false;
  // The bare random state has no type: a message of its size that is no valid typed message.
  if (size == BARE_RANDOM_SIZE && !CheckTyped(data, size)) {
    type = BARE_RANDOM;
    return true;
  }
  if (size < 4) return false;
  type = GetLong(data);
  return true;
}

// Accepts whatever has the size of the bare random state. MessageType calls such bytes BARE_RANDOM
// when they fail as a typed message, and HostOnly then limits them to the host.
bool CheckSize(const UByte* data, size_t size) {
  return CheckTyped(data, size) || (data != nullptr && size == BARE_RANDOM_SIZE);
}

bool HostOnly(SLong type) {
  for (SLong t : kHostTypes) {
    if (t == type) return true;
  }
  return false;
}

// A size above the standard one gives a tail of zeros; a smaller one is raised, so the three longs
// fit.
std::vector<UByte> Write(const Standard& m, size_t size) {
  std::vector<UByte> out(size < STANDARD_SIZE ? STANDARD_SIZE : size);
  PutLong(out.data(), m.type);
  PutLong(out.data() + 4, m.a);
  PutLong(out.data() + 8, m.b);
  return out;
}

// Like the other readers without a size argument, it needs a message that has passed CheckSize.
Standard ReadStandard(const UByte* data) {
  return {GetLong(data), GetLong(data + 4), GetLong(data + 8)};
}

std::vector<UByte> Write(const PlayerMessage& m) {
  std::vector<UByte> out(PLAYER_MESSAGE_SIZE);
  PutLong(out.data(), m.type);
  PutLong(out.data() + 4, m.a);
  PutLong(out.data() + 8, m.slot);
  h2h::WriteRecord(m.record, out.data() + 12);
  return out;
}

PlayerMessage ReadPlayerMessage(const UByte* data) {
  PlayerMessage m;
  m.type = GetLong(data);
  m.a = GetLong(data + 4);
  m.slot = GetLong(data + 8);
  h2h::ReadRecord(data + 12, H2H_RECORD_SIZE, m.record);
  return m;
}

// The name has the 21 bytes from 12 to 32 and the password follows at 33. A name of 5 letters
// leaves 16 zero bytes behind it.
std::vector<UByte> Write(const JoinRequest& m) {
  std::vector<UByte> out(JOIN_REQUEST_SIZE);
  PutLong(out.data(), JOIN_REQUEST);
  PutLong(out.data() + 4, m.dpid);
  PutLong(out.data() + 8, m.b);
  PutField(out.data() + 12, m.name);
  PutField(out.data() + 33, m.password);
  return out;
}

JoinRequest ReadJoinRequest(const UByte* data) {
  JoinRequest m;
  m.dpid = GetLong(data + 4);
  m.b = GetLong(data + 8);
  CopyField(m.name, data + 12);
  CopyField(m.password, data + 33);
  return m;
}

std::vector<UByte> Write(const VisitorMessage& m) {
  std::vector<UByte> out(VISITOR_SIZE);
  PutLong(out.data(), VISITOR);
  PutLong(out.data() + 4, m.a);
  PutLong(out.data() + 8, m.b);
  PutField(out.data() + 12, m.name);
  // Offset 33 is not aligned to four bytes, which the bytewise PutLong does not mind.
  PutLong(out.data() + 33, m.value);
  return out;
}

VisitorMessage ReadVisitor(const UByte* data) {
  VisitorMessage m;
  m.a = GetLong(data + 4);
  m.b = GetLong(data + 8);
  CopyField(m.name, data + 12);
  m.value = GetLong(data + 33);
  return m;
}

std::vector<UByte> Write(const SlotMessage& m) {
  std::vector<UByte> out(SLOT_MESSAGE_SIZE);
  PutLong(out.data(), m.type);
  PutLong(out.data() + 4, m.a);
  PutLong(out.data() + 8, m.b);
  out[12] = m.squadron;
  out[13] = m.position;
  return out;
}

SlotMessage ReadSlotMessage(const UByte* data) {
  // The values are given in the order of the structure's members, so a change of that order must
  // be repeated here.
  return {GetLong(data), GetLong(data + 4), GetLong(data + 8), data[12], data[13]};
}

std::vector<UByte> Write(const SessionSettings& m) {
  std::vector<UByte> out(SETTINGS_SIZE);
  PutLong(out.data(), m.type);
  PutLong(out.data() + 4, m.a);
  PutLong(out.data() + 8, m.b);
  out[12] = m.rateDivider;
  out[13] = m.gameType;
  out[14] = m.sideChoice;
  return out;
}

SessionSettings ReadSessionSettings(const UByte* data) {
  return {GetLong(data), GetLong(data + 4), GetLong(data + 8), data[12], data[13], data[14]};
}

std::vector<UByte> Write(const JoinReply& m) {
  std::vector<UByte> out(JOIN_REPLY_SIZE);
  PutLong(out.data(), JOIN_REPLY);
  PutLong(out.data() + 4, m.a);
  PutLong(out.data() + 8, m.b);
  out[12] = m.accepted;
  // The single byte at 12 is not padded, so the longs follow at 13, 17 and 21. ReadJoinReply must
  // use the same offsets.
  PutLong(out.data() + 13, m.slot);
  PutLong(out.data() + 17, m.group);
  PutLong(out.data() + 21, m.aggregator);
  return out;
}

JoinReply ReadJoinReply(const UByte* data) {
  JoinReply m;
  m.a = GetLong(data + 4);
  m.b = GetLong(data + 8);
  m.accepted = data[12];
  m.slot = GetLong(data + 13);
  m.group = GetLong(data + 17);
  m.aggregator = GetLong(data + 21);
  return m;
}

std::vector<UByte> Write(const QuickMessages& m) {
  std::vector<UByte> out(QUICK_MESSAGES_SIZE);
  PutLong(out.data(), QUICK_MESSAGES);
  PutLong(out.data() + 4, m.a);
  PutLong(out.data() + 8, m.b);
  // The loop runs over the room in the message. In this namespace QUICK_MESSAGES is the message
  // type and would be wrong as a count.
  for (int i = 0; i < QUICK_MESSAGE_ROOM; ++i)
    PutField(out.data() + 12 + QUICK_MESSAGE_SIZE * static_cast<size_t>(i), m.texts[i]);
  return out;
}

QuickMessages ReadQuickMessages(const UByte* data) {
  QuickMessages m;
  m.a = GetLong(data + 4);
  m.b = GetLong(data + 8);
  for (int i = 0; i < QUICK_MESSAGE_ROOM; ++i)
    CopyField(m.texts[i], data + 12 + QUICK_MESSAGE_SIZE * static_cast<size_t>(i));
  return m;
}

std::vector<UByte> Write(const LostAircraft& m) {
  std::vector<UByte> out(STANDARD_SIZE);
  PutLong(out.data(), LOST_AIRCRAFT);
  PutLong(out.data() + 4, m.key);
  // The three bytes after the position stay zero and fill the message up to the standard size.
  out[8] = m.position;
  return out;
}

LostAircraft ReadLostAircraft(const UByte* data) {
  return {GetLong(data + 4), data[8]};
}

std::vector<UByte> WriteLostList(const std::vector<LostAC>& list) {
  // A longer list is cut to its first LOST_LIST_MAX entries, since the receiver's size check would
  // refuse the whole message otherwise.
  const size_t n = list.size() < LOST_LIST_MAX ? list.size() : LOST_LIST_MAX;
  std::vector<UByte> out(kLostListHeader + kLostEntry * n);
  PutLong(out.data(), LOST_LIST);
  for (size_t i = 0; i < n; ++i) {
    PutLong(out.data() + kLostListHeader + kLostEntry * i, list[i].key);
    out[kLostListHeader + kLostEntry * i + 4] = list[i].position;
  }
  return out;
}

std::vector<LostAC> ReadLostList(const UByte* data, size_t size) {
  std::vector<LostAC> list;
  if (size < kLostListHeader) return list;
  // Rounds down to whole entries, so 19 bytes give 3. A size below the header has returned an
  // empty list above, before the subtraction could wrap.
  const size_t n = (size - kLostListHeader) / kLostEntry;
  for (size_t i = 0; i < n && i < LOST_LIST_MAX; ++i) {
    const UByte* e = data + kLostListHeader + kLostEntry * i;
    list.push_back({GetLong(e), e[4]});
  }
  return list;
}

}  // namespace msg
