/*
 * Clears player slots and converts their records to and from a fixed 184-byte little-endian
 * layout. WriteRecord and ReadRecord must use the same offsets, since each undoes the other
 * through the byte helpers.
 */
#include "net/h2h_player.h"

#include <cstring>

std::array<H2HPlayerRecord, H2H_SLOTS> H2H_Player;

namespace h2h {
namespace {

void PutLong(UByte* out, SLong v) {
  // Shifting the unsigned value keeps negatives well defined: -1 becomes four bytes of 255.
  const ULong u = static_cast<ULong>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UByte>(u >> (8 * i));
}
void PutWord(UByte* out, SWord v) {
  const UWord u = static_cast<UWord>(v);
  out[0] = static_cast<UByte>(u);
  out[1] = static_cast<UByte>(u >> 8);
}
SLong GetLong(const UByte* in) {
  return static_cast<SLong>(static_cast<ULong>(in[0]) | static_cast<ULong>(in[1]) << 8 |
                            static_cast<ULong>(in[2]) << 16 | static_cast<ULong>(in[3]) << 24);
}
SWord GetWord(const UByte* in) {
  return static_cast<SWord>(static_cast<UWord>(in[0] | in[1] << 8));
}

}  // namespace

void ClearSlot(H2HPlayerRecord& record) {
  record = H2HPlayerRecord{};
  record.aircraft = -1;
  record.position = -1;
  record.side = 4;
}

void ClearAll() {
  for (H2HPlayerRecord& record : H2H_Player) ClearSlot(record);
}

void WriteRecord(const H2HPlayerRecord& record, UByte* out) {
  // Zeroing first supplies the terminators: only 59 name and 99 chat bytes are copied, so bytes 63
  // and 171 stay 0.
  std::memset(out, 0, H2H_RECORD_SIZE);
  PutLong(out, record.dpid);
  std::memcpy(out + 4, record.name, H2H_NAME_SIZE - 1);
  PutLong(out + 64, record.aircraft);
  PutLong(out + 68, record.position);
  std::memcpy(out + 72, record.chat, H2H_CHAT_SIZE - 1);
  PutWord(out + 172, record.status);
  for (int i = 0; i < 3; ++i) PutWord(out + 174 + 2 * i, record.score[i]);
  PutLong(out + 180, record.side);
}

bool ReadRecord(const UByte* data, size_t size, H2HPlayerRecord& out) {
  if (data == nullptr || size < H2H_RECORD_SIZE) return false;
  // Filled separately and assigned at the end; a null or short input leaves `out` unchanged.
  H2HPlayerRecord record;
  record.dpid = GetLong(data);
  std::memcpy(record.name, data + 4, H2H_NAME_SIZE);
  // The received bytes may lack a terminator, so the last one is overwritten and a full-length
  // name loses its final character.
  record.name[H2H_NAME_SIZE - 1] = '\0';
  record.aircraft = GetLong(data + 64);
  record.position = GetLong(data + 68);
  std::memcpy(record.chat, data + 72, H2H_CHAT_SIZE);
  record.chat[H2H_CHAT_SIZE - 1] = '\0';
  record.status = GetWord(data + 172);
  for (int i = 0; i < 3; ++i) record.score[i] = GetWord(data + 174 + 2 * i);
  record.side = GetLong(data + 180);
  out = record;
  return true;
}

}  // namespace h2h
