#pragma once
// Fixed-width integer names used throughout the game code.

#include <cstdint>

using UByte = uint8_t;
using SByte = int8_t;
using UWord = uint16_t;
using SWord = int16_t;
using ULong = uint32_t;
using SLong = int32_t;
using UQuad = uint64_t;
using SQuad = int64_t;
