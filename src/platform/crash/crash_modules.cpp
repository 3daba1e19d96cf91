#include "platform/crash/crash_modules.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "platform/crash/crash_handler.h"

namespace platform::crash {
namespace {

struct Mapping {
  uintptr_t start;
  uintptr_t end;
  uint64_t offset;
  const char* perms;
  const char* path;  // empty for anonymous mappings
};

uintptr_t ParseHex(const char*& p) {
  uintptr_t v = 0;
  for (;;) {
    char c = *p;
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      break;
    }
    v = v * 16 + static_cast<uintptr_t>(d);
    ++p;
  }
  return v;
}

// Parses one line of the map; false when it has not the expected form.
bool ParseLine(char* line, Mapping& m) {
  const char* p = line;
  m.start = ParseHex(p);
  if (*p++ != '-') return false;
  m.end = ParseHex(p);
  if (*p++ != ' ') return false;
  m.perms = p;
  while (*p != ' ' && *p != '\0') ++p;
  if (*p == '\0') return false;
  line[p - line] = '\0';
  ++p;
  m.offset = ParseHex(p);
  // Device and inode, then the path after blanks.
  for (int field = 0; field < 2; ++field) {
    while (*p == ' ') ++p;
    while (*p != ' ' && *p != '\0') ++p;
  }
  while (*p == ' ') ++p;
  m.path = p;
  return true;
}

// Calls fn for every mapping of the process; lines are read through a fixed buffer.
template <typename Fn>
void ForEachMapping(Fn fn) {
  int fd = static_cast<int>(syscall(SYS_open, "/proc/self/maps", O_RDONLY | O_CLOEXEC));
  if (fd < 0) return;
  char buffer[8192];
  char line[kModulePathMax + 128];
  size_t line_len = 0;
  bool overlong = false;
  ssize_t n;
  while ((n = syscall(SYS_read, fd, buffer, sizeof(buffer))) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      char c = buffer[i];
      if (c != '\n') {
        if (line_len + 1 < sizeof(line)) {
          line[line_len++] = c;
        } else {
          overlong = true;
        }
        continue;
      }
      line[line_len] = '\0';
      Mapping m;
      // A line too long for the buffer has a cut path; such a mapping is skipped.
      if (!overlong && ParseLine(line, m)) fn(m);
      line_len = 0;
      overlong = false;
    }
  }
  syscall(SYS_close, fd);
}

// The first four bytes of the GNU build id of the ELF image loaded at base, or 0.
uint32_t BuildIdAt(uintptr_t base) {
  ElfW(Ehdr) eh;
  if (!SafeRead(base, &eh, sizeof(eh))) return 0;
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) return 0;
  if (eh.e_phentsize != sizeof(ElfW(Phdr)) || eh.e_phnum > 256) return 0;
  ElfW(Phdr) ph[256];
  if (!SafeRead(base + eh.e_phoff, ph, sizeof(ElfW(Phdr)) * eh.e_phnum)) return 0;
  // The load bias: where the first loadable segment's page ended up.
  uintptr_t first_vaddr = 0;
  bool have_load = false;
  for (int i = 0; i < eh.e_phnum; ++i) {
    if (ph[i].p_type == PT_LOAD && !have_load) {
      first_vaddr = ph[i].p_vaddr & ~static_cast<uintptr_t>(ph[i].p_align ? ph[i].p_align - 1 : 0);
      have_load = true;
    }
  }
  if (!have_load) return 0;
  uintptr_t bias = base - first_vaddr;
  for (int i = 0; i < eh.e_phnum; ++i) {
    if (ph[i].p_type != PT_NOTE) continue;
    uintptr_t p = bias + ph[i].p_vaddr;
    uintptr_t end = p + (ph[i].p_memsz < 65536 ? ph[i].p_memsz : 65536);
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      ElfW(Nhdr) nh;
      if (!SafeRead(p, &nh, sizeof(nh))) break;
      uintptr_t name = p + sizeof(nh);
      uintptr_t desc = name + ((nh.n_namesz + 3) & ~3u);
      uintptr_t next = desc + ((nh.n_descsz + 3) & ~3u);
      if (next > end || next <= p) break;
      if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 && nh.n_descsz >= 4) {
        unsigned char id[4];
        if (!SafeRead(desc, id, 4)) return 0;
        return (uint32_t{id[0]} << 24) | (uint32_t{id[1]} << 16) | (uint32_t{id[2]} << 8) | id[3];
      }
      p = next;
    }
  }
  return 0;
}

}  // namespace

int ListProcessModules(ModuleList& list) {
  list.count = 0;
  // Files mapped without any executable part (debug files a symbol reader mapped, data
  // files) are not modules; they are dropped at the end.
  static bool executable[kMaxModules];
  ForEachMapping([&list](const Mapping& m) {
    if (m.path[0] != '/') return;
    bool exec = std::strchr(m.perms, 'x') != nullptr;
    // Further mappings of a module already listed widen its range.
    for (int i = 0; i < list.count; ++i) {
      ModuleInfo& known = list.items[i];
      if (std::strcmp(known.path, m.path) == 0 && m.start >= known.base) {
        if (m.end > known.end) known.end = m.end;
        if (exec) executable[i] = true;
        return;
      }
    }
    if (m.offset != 0 || list.count >= kMaxModules) return;
    char magic[4];
    if (!SafeRead(m.start, magic, sizeof(magic)) || std::memcmp(magic, ELFMAG, SELFMAG) != 0) {
      return;
    }
    executable[list.count] = exec;
    ModuleInfo& mod = list.items[list.count++];
    std::strncpy(mod.path, m.path, kModulePathMax - 1);
    mod.path[kModulePathMax - 1] = '\0';
    mod.base = m.start;
    mod.end = m.end;
    mod.buildId = BuildIdAt(m.start);
    struct stat st;
    if (stat(mod.path, &st) == 0) {
      mod.fileSize = st.st_size;
      mod.fileTime = st.st_mtime;
    } else {
      mod.fileSize = -1;
      mod.fileTime = -1;
    }
  });
  int kept = 0;
  for (int i = 0; i < list.count; ++i) {
    if (!executable[i]) continue;
    if (kept != i) list.items[kept] = list.items[i];
    ++kept;
  }
  list.count = kept;
  return list.count;
}

const ModuleInfo* ModuleForAddress(const ModuleList& list, uintptr_t address) {
  for (int i = 0; i < list.count; ++i) {
    if (address >= list.items[i].base && address < list.items[i].end) return &list.items[i];
  }
  return nullptr;
}

const char* ModuleBaseName(const char* path) {
  if (path == nullptr) return "";
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

uintptr_t MappingEnd(uintptr_t address) {
  uintptr_t result = 0;
  ForEachMapping([&](const Mapping& m) {
    if (address >= m.start && address < m.end) result = m.end;
  });
  return result;
}

const char* ProgramPath() {
  static char path[kModulePathMax];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  path[n > 0 ? n : 0] = '\0';
  return path;
}

}  // namespace platform::crash
