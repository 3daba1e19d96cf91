#include "core/file_man_hooks.h"

namespace {
FileManHooks g_hooks;
}  // namespace

void SetFileManHooks(const FileManHooks& hooks) {
  g_hooks = hooks;
}

const FileManHooks& GetFileManHooks() {
  return g_hooks;
}

namespace file_man_hooks {
void ResetForTests() {
  g_hooks = FileManHooks{};
}
}  // namespace file_man_hooks
