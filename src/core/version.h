#pragma once

namespace core {

// The program's own name and version, as shown by "zarvenhold --version".
const char* ProgramName();
const char* ProgramVersion();

}  // namespace core
