/*
 * Supplies the program's name and version as fixed string literals.
 */
#include "core/version.h"

namespace core {

const char* ProgramName() {
  return "Zarvenhold II";
}
const char* ProgramVersion() {
  return "0.1.0";
}

}  // namespace core
