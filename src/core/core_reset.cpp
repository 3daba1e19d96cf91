/*
 * Puts the core services back to their start-up state by calling one unit's reset after another,
 * so that a test does not depend on what an earlier one left behind. It keeps no state of its own;
 * the order of the calls is the only thing it decides.
 */
#include "core/core_reset.h"

#include "core/crash_report.h"
#include "core/crt_random.h"
#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "core/debug_trace.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "core/keyword_table.h"
#include "core/math_lib.h"
#include "core/preload.h"
#include "core/rotation.h"
#include "core/scrambled_text.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"
#include "core/value_parsers.h"

namespace core {

void ResetForTests() {
  // The file manager first: it lets go of blocks while the rest still stands.
  File_Man.ResetForTests();
  file_man_hooks::ResetForTests();
  preload::ResetForTests();
  settings_file::ResetForTests();
  tlx_values::ResetForTests();
  tlx_var::ResetForTests();
  debug_phrases::ResetForTests();
  debug_trace::ResetForTests();
  keyword_table::ResetForTests();
  value_parsers::ResetForTests();
  scrambled_text::ResetForTests();
  crash_report::ResetForTests();
  DebugLog::ResetForTests();
  _Error.ResetForTests();
  Math_Lib.ResetForTests();
  Matrix_Lib.ResetForTests();
  // Reaches only the calling thread's generator, since that state is thread-local; other threads
  // keep their sequences.
  crt_random::ResetForTests();
}

}  // namespace core
