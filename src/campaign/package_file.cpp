#include "campaign/package_file.h"

#include "campaign/packages.h"
#include "world/bf_stream.h"

void EncodeWord(ULong w, char (&out)[WORD_CODE_CHARS]) {
  for (char& c : out) {
    c = static_cast<char>(34 + w % 90);
    w /= 90;
  }
}

bool DecodeWord(const char*, ULong& w) {
  w = 0;
  return false;
}

void WritePackageText(const Package&, BOStream&) {}

int ReadPackageHeader(Package&, const char*&, const char*, bool) {
  return 0;
}

bool WritePackages(PackageList&, BOStream&) {
  return false;
}

void ReadPackages(PackageList&, BIStream&) {}

void LoadPackages(bool, const char*) {}

void LoadTrackedConvoys() {}
