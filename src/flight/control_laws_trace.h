#pragma once
// The debug channels of the devices and the control laws: the settings Maneuvre_Testing,
// Maneuvre_Testing1 and Maneuvre_Testing2 each name a channel, and code of a named channel
// appends its lines to a numbered text file, opened and closed around each line.

#include "core/types.h"

namespace control_trace {

// One of the three settings names the channel.
bool Wanted(SLong channel);
// Appends one formatted line to the file when the channel is wanted.
void Append(SLong channel, const char* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace control_trace
