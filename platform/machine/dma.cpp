/*
 * Turns port accesses into the state of eight channels and moves memory units to the devices that
 * ask for them. The port handlers reduce each address to a controller and a register index, so
 * Read and Write serve both chips. Devices call Transfer, which steps the same channel state the
 * registers show. A device's catch-up hook may itself call Transfer, so register code runs the
 * hook first and looks at the channel afterwards.
 */
#include "platform/machine/dma.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

namespace {
// Page register port of each channel, minus 80h (channel 4's is the refresh page).
constexpr std::array<uint8_t, 8> kPageIndex = {7, 3, 1, 2, 0xF, 0xB, 9, 0xA};

// The count has run out: the channel says so and starts over (auto-init) or masks itself.
void ReachTerminalCount(DmaChannel& ch) {
  ch.terminal_count = true;
  if (ch.auto_init()) {
    ch.address = ch.base_address;
    ch.count = ch.base_count;
  } else {
    // The mask is what ends the loop in Transfer; count stays at FFFFh until it is programmed
    // again.
    ch.masked = true;
  }
}
}  // namespace

Dma::Dma(Machine& machine) : machine_(machine) {
  first_ = machine.ports().Attach(0x00, 0x0F,
                                  {.read8 = [this](uint16_t p) { return Read(0, p); },
                                   .write8 = [this](uint16_t p, uint8_t v) { Write(0, p, v); }});
  // The second controller decodes even ports only; odd ones float.
  second_ = machine.ports().Attach(
      0xC0, 0xDF,
      {.read8 = [this](uint16_t p) -> uint8_t { return p & 1 ? 0xFF : Read(1, (p - 0xC0) / 2); },
       .write8 =
           [this](uint16_t p, uint8_t v) {
             if (!(p & 1)) Write(1, (p - 0xC0) / 2, v);
           }});
  pages_port_ =
      machine.ports().Attach(0x80, 0x8F,
                             {.read8 = [this](uint16_t p) { return pages_[p - 0x80]; },
                              .write8 = [this](uint16_t p, uint8_t v) { pages_[p - 0x80] = v; }});
}

Dma::~Dma() = default;

void Dma::SetCatchUp(int channel, std::function<void()> catch_up) {
  catch_up_[channel] = std::move(catch_up);
}

void Dma::CatchUp(int channel) {
  if (catch_up_[channel]) catch_up_[channel]();
}

uint8_t Dma::Read(int chip, int reg) {
  Controller& c = controllers_[chip];
  if (reg < 8) {
    const int n = chip * 4 + reg / 2;
    CatchUp(n);
    const DmaChannel& ch = channels_[n];
    const uint16_t v = reg & 1 ? ch.count : ch.address;
    // One flip-flop serves all address and count registers of a chip, so an odd number of byte
    // accesses swaps the halves of the next word.
    const bool high = c.flip_flop;
    c.flip_flop = !c.flip_flop;
    return static_cast<uint8_t>(high ? v >> 8 : v);
  }
  switch (reg) {
    case 8: {
      uint8_t status = 0;
      for (int i = 0; i < 4; ++i) {
        // The hook can set terminal_count, so it runs before the bit is reported and cleared.
        CatchUp(chip * 4 + i);
        DmaChannel& ch = channels_[chip * 4 + i];
        if (ch.terminal_count) status |= 1 << i;
        if (ch.request) status |= 0x10 << i;
        ch.terminal_count = false;
      }
      return status;
    }
    case 0xF: {
      uint8_t masks = 0xF0;
      for (int i = 0; i < 4; ++i) masks |= channels_[chip * 4 + i].masked ? 1 << i : 0;
      return masks;
    }
    default:
      return 0xFF;
  }
}

void Dma::Write(int chip, int reg, uint8_t value) {
  Controller& c = controllers_[chip];
  if (reg < 8) {
    const int n = chip * 4 + reg / 2;
    // Transfers already due must still use the old address and count.
    CatchUp(n);
    DmaChannel& ch = channels_[n];
    uint16_t& base = reg & 1 ? ch.base_count : ch.base_address;
    uint16_t& current = reg & 1 ? ch.count : ch.address;
    // With base 1234h, writing 78h and then 56h gives 1278h and then 5678h.
    base = c.flip_flop ? static_cast<uint16_t>((base & 0x00FF) | value << 8)
                       : static_cast<uint16_t>((base & 0xFF00) | value);
    current = base;
    c.flip_flop = !c.flip_flop;
    return;
  }
  DmaChannel& selected = channels_[chip * 4 + (value & 3)];
  switch (reg) {
    case 8:
      c.command = value;
      break;
    case 9:
      selected.request = value & 4;
      break;
    case 0xA:
      // The hook runs under the old mask: due transfers finish before masking, and time spent
      // masked moves nothing.
      CatchUp(chip * 4 + (value & 3));
      selected.masked = value & 4;
      break;
    case 0xB:
      CatchUp(chip * 4 + (value & 3));
      selected.mode = value;
      break;
    case 0xC:
      c.flip_flop = false;
      break;
    case 0xD:
      // Addresses, counts and modes survive a master clear.
      c = Controller{};
      for (int i = 0; i < 4; ++i) {
        DmaChannel& ch = channels_[chip * 4 + i];
        ch.masked = true;
        ch.terminal_count = ch.request = false;
      }
      break;
    case 0xE:
    case 0xF:
      for (int i = 0; i < 4; ++i) {
        CatchUp(chip * 4 + i);
        channels_[chip * 4 + i].masked = reg == 0xF && (value >> i & 1);
      }
      break;
    default:
      break;
  }
}

uint32_t Dma::Linear(int n) const {
  const DmaChannel& ch = channels_[n];
  const uint32_t page = pages_[kPageIndex[n]];
  // The top address bit takes the place of page bit 0: page 03h with address 8001h gives 30002h.
  if (IsWide(n)) return ((page & 0xFE) << 16) + (uint32_t{ch.address} << 1);
  return (page << 16) + ch.address;
}

size_t Dma::Transfer(int n, std::span<uint16_t> out) {
  DmaChannel& ch = channels_[n];
  const Memory& memory = machine_.memory();
  const bool wide = IsWide(n);
  size_t done = 0;
  while (done < out.size() && !ch.masked) {
    // A run of reads up to the terminal count or the end of the page straight from RAM;
    // a unit at a time otherwise (decrementing, verify or write, a device mapping).
    if (ch.transfer_type() == 2 && !ch.decrement()) {
      // Each term is at least 1, so the loop always advances. With address F800h, count 0FFFh and
      // 1000h units wanted, the first run is 800h; the address then wraps to 0 and a second run
      // finishes.
      const size_t run =
          std::min({out.size() - done, size_t{ch.count} + 1, size_t{0x10000} - ch.address});
      std::span<const uint8_t> bytes = memory.Ram(Linear(n), run * (wide ? 2 : 1));
      if (!bytes.empty()) {
        uint16_t* to = out.data() + done;
        if (!wide) {
          for (size_t i = 0; i < run; ++i) to[i] = bytes[i];
        } else if constexpr (std::endian::native == std::endian::little) {
          std::memcpy(to, bytes.data(), run * 2);  // words in RAM are little-endian
        } else {
          for (size_t i = 0; i < run; ++i) {
            to[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
          }
        }
        done += run;
        ch.address = static_cast<uint16_t>(ch.address + run);
        if (run <= ch.count) {
          ch.count = static_cast<uint16_t>(ch.count - run);
          continue;
        }
        // Set before the call, because auto-init replaces it with the base count.
        ch.count = 0xFFFF;
        ReachTerminalCount(ch);
        continue;
      }
    }
    const uint32_t at = Linear(n);
    uint16_t unit = 0;
    if (ch.transfer_type() == 2) unit = wide ? memory.Read16(at) : memory.Read8(at);
    out[done++] = unit;
    ch.address = static_cast<uint16_t>(ch.decrement() ? ch.address - 1 : ch.address + 1);
    // Tests the value before the decrement, so a count of 2 gives three transfers and ends at
    // FFFFh.
    if (ch.count-- != 0) continue;
    ReachTerminalCount(ch);
  }
  return done;
}

}  // namespace platform
