/*
 * Keeps one hook set for the program, replaced whole on installation, so references from
 * GetFileManHooks see later changes.
 */
#include "core/file_man_hooks.h"

namespace {
FileManHooks g_fileManHooks;
}  // namespace

void SetFileManHooks(const FileManHooks& hooks) {
  g_fileManHooks = hooks;
}

const FileManHooks& GetFileManHooks() {
  return g_fileManHooks;
}

namespace file_man_hooks {
void ResetForTests() {
  g_fileManHooks = FileManHooks{};
}
}  // namespace file_man_hooks
