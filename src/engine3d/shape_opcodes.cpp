#include "engine3d/shape_opcodes.h"

// not built yet: the opcode table.

namespace shape_code {

const char* OpcodeName(int) {
  return "?";
}
bool OperandLength(int, const UByte*, size_t, size_t& length) {
  length = 0;
  return false;
}
size_t FixedLength(int) {
  return 0;
}

}  // namespace shape_code
