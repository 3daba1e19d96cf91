// The devices' and control laws' debug channels.

#include "flight/control_laws_trace.h"

#include <cstdarg>
#include <cstdio>

#include "core/tlx_values.h"

namespace control_trace {

bool Wanted(SLong channel) {
  const TLXValues& tlx = TLX_Values;
  return tlx.Maneuvre_Testing == channel || tlx.Maneuvre_Testing1 == channel ||
         tlx.Maneuvre_Testing2 == channel;
}

void Append(SLong channel, const char* file, const char* format, ...) {
  if (!Wanted(channel)) return;
  std::FILE* log = std::fopen(file, "a");
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log, format, args);
  va_end(args);
  std::fclose(log);
}

}  // namespace control_trace
