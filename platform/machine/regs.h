#pragma once
// The register block that crosses every interrupt call between the programs and the
// virtual PC's BIOS, DOS and drivers. Byte halves are reached through the helpers below
// so that code reads like the register conventions it implements (AH = 0, AL = mode).

#include <cstdint>

namespace platform {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  bool carry = false;  // CF: error flag of DOS and driver calls
  bool zero = false;   // ZF: "no key" of int 16h AH = 01h
};

constexpr uint8_t Hi(uint16_t w) {
  return static_cast<uint8_t>(w >> 8);
}
constexpr uint8_t Lo(uint16_t w) {
  return static_cast<uint8_t>(w & 0xFF);
}
constexpr void SetHi(uint16_t& w, uint8_t v) {
  w = static_cast<uint16_t>((w & 0x00FF) | (v << 8));
}
constexpr void SetLo(uint16_t& w, uint8_t v) {
  w = static_cast<uint16_t>((w & 0xFF00) | v);
}
constexpr uint16_t Word(uint8_t hi, uint8_t lo) {
  return static_cast<uint16_t>((hi << 8) | lo);
}

// A real-mode far pointer, segment:offset.
struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  constexpr uint32_t Linear() const { return (uint32_t{segment} << 4) + offset; }
  constexpr bool IsNull() const { return segment == 0 && offset == 0; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

}  // namespace platform
