#pragma once
// SXLANG, the command-line tool that installs another language of the suite's messages:
// "SXLANG ITA" copies SNXMESG.ITA over SNXMESG.OVL in the directory SXLANG runs from (the
// suite's directory). Without an argument, or with an unknown code, it lists the codes.

namespace sxlang {

int Main();

}  // namespace sxlang
