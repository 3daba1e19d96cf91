// The devices' and control laws' debug channels, through the one trace writer.

#include "flight/control_laws_trace.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/debug_trace.h"

namespace control_trace {

// Formats a line only when its channel is on and hands the finished text to the trace writer.
bool Wanted(SLong channel) {
  return debug_trace::ChannelOn(channel);
}

void Append(SLong channel, const char* file, const char* format, ...) {
  if (!Wanted(channel)) return;
  va_list args;
  va_start(args, format);
  // Measuring the length uses up args, so filling the buffer needs a second copy.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length >= 0) {
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    // Passed through "%s" so that percent signs in the text are not read as formats.
    debug_trace::Trace(channel, file, "%s", text.data());
  }
  va_end(again);
}

}  // namespace control_trace
