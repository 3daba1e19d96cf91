#pragma once
// The table of the session's eight players (slot 0 the host), kept alike on every computer. Its
// 184-byte record also travels inside the session's messages.

#include <array>
#include <cstddef>

#include "core/types.h"

constexpr int H2H_SLOTS = 8;
constexpr size_t H2H_RECORD_SIZE = 184;
constexpr size_t H2H_NAME_SIZE = 60;
constexpr size_t H2H_CHAT_SIZE = 100;

// Player status values.
constexpr SWord H2H_FREE = 0;
constexpr SWord H2H_IN_LOBBY = 3;
constexpr SWord H2H_IN_BATTLE = 4;

struct H2HPlayerRecord {
  SLong dpid = 0;
  char name[H2H_NAME_SIZE] = {};
  SLong aircraft = 0;
  SLong position = 0;
  char chat[H2H_CHAT_SIZE] = {};
  SWord status = 0;
  SWord score[3] = {};
  SLong side = 0;
};

extern std::array<H2HPlayerRecord, H2H_SLOTS> H2H_Player;

namespace h2h {
// A cleared slot: DPID 0, no name, aircraft choice and position -1, free, no chat, scores 0,
// side 4.
void ClearSlot(H2HPlayerRecord& record);
void ClearAll();
// The record's wire form, little-endian; names and chat NUL-terminated within their fields.
void WriteRecord(const H2HPlayerRecord& record, UByte* out);
// False when fewer than H2H_RECORD_SIZE bytes are given; forces the NULs.
bool ReadRecord(const UByte* data, size_t size, H2HPlayerRecord& out);
}  // namespace h2h
