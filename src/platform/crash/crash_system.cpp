/*
 * Fills one SystemFacts from sysconf, uname and the environment; a fact whose source fails keeps
 * its default.
 */
#include "platform/crash/crash_system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform::crash {

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  facts.processors = sysconf(_SC_NPROCESSORS_ONLN);
#if defined(__x86_64__)
  facts.processorType = 8664;  // the AMD64 processor type number
#endif
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGESIZE);
  // sysconf answers -1 on failure, so both values must be positive before the cast to unsigned.
  if (pages > 0 && page_size > 0) {
    facts.physicalBytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
  }
  struct utsname names;
  if (uname(&names) == 0) {
    facts.hasOs = true;
    // A release of "6.1.0-13" gives 6, 1 and 0; a number that does not parse keeps its 0.
    std::sscanf(names.release, "%d.%d.%d", &facts.osMajor, &facts.osMinor, &facts.osBuild);
    std::snprintf(facts.osName, sizeof(facts.osName), "%s", names.sysname);
    std::snprintf(facts.osVersion, sizeof(facts.osVersion), "%s", names.version);
  }
  const char* user = std::getenv("USER");
  if (user == nullptr || user[0] == '\0') user = std::getenv("LOGNAME");
  if (user != nullptr) facts.user = user;
  return facts;
}

}  // namespace platform::crash
