/*
 * Looks up a language by its three-letter code and copies its message file over the active one,
 * returning 0 on success, 1 for an unknown code, 2 for a missing source and 3 for a failed copy.
 */
#include "tools/sxlang/sxlang.h"

#include <string>

#include "common/path_utils.h"
#include "common/text.h"
#include "rtl/console.h"
#include "rtl/system.h"

namespace sxlang {

namespace {

struct Language {
  const char* code;
  const char* name;
};
constexpr Language kLanguages[] = {
    {"ENG", "English"}, {"ITA", "Italiano"}, {"FRE", "Francaise"}, {"SPA", "Espanol"}};

void Usage() {
  rtl::WriteLn("Usage: SXLANG code   installs the messages of another language:");
  for (const Language& l : kLanguages) {
    rtl::WriteLn(std::string("  ") + l.code + "  " + l.name);
  }
}

}  // namespace

int Main() {
  rtl::WriteLn("SXLANG - Sonaxis language installer");
  // Upper case lets "ita" match ITA, since the comparison below is exact.
  const std::string code = common::UpperCase(rtl::ParamStr(1));
  const Language* chosen = nullptr;
  for (const Language& l : kLanguages) {
    if (code == l.code) chosen = &l;
  }
  if (!chosen) {
    Usage();
    return 1;
  }
  const std::string dir = common::FileDirOf(rtl::ParamStr(0));
  // The parts are joined without a separator, so dir has to end in one.
  const std::string source = dir + "SNXMESG." + chosen->code;
  if (!common::FileExists(source)) {
    rtl::WriteLn(source + " is missing: install the main files first.");
    return 2;
  }
  int result = 0;
  // With checking off, a failed copy leaves its error for IoResult to collect, so the program can
  // report it and return 3.
  rtl::SetIoChecking(false);
  common::CopyFile(source, dir + "SNXMESG.OVL", result, 0);
  const uint16_t io = rtl::IoResult();
  rtl::SetIoChecking(true);
  if (io != 0) {
    rtl::WriteLn("Cannot write " + dir + "SNXMESG.OVL: " + rtl::RunErrorText(io) + ".");
    return 3;
  }
  rtl::WriteLn(std::string(chosen->name) + " installed.");
  return 0;
}

}  // namespace sxlang
