#pragma once
// The key code GetKey returns for a named key of an input script ("PgDn", "Esc"...), so that a
// test can follow the keys it sends through the viewers' window arithmetic.

#include <cstdint>
#include <string_view>

#include "platform/input/key_words.h"
#include "platform/machine/regs.h"
#include "toolkit/input.h"

namespace viewers::test {

// 0 for a name that is no key of a script.
inline uint16_t ScriptKeyCode(std::string_view name) {
  platform::Key key;
  uint16_t word = 0;
  if (!platform::KeyFromName(name, key) || !platform::KeyWordFor(key, {}, word)) return 0;
  return toolkit::KeyCode(platform::Lo(word), platform::Hi(word));
}

}  // namespace viewers::test
