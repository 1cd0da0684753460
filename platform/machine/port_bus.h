#pragma once
// The I/O port bus. Devices attach handlers for port ranges through PortHandle objects,
// which detach themselves when destroyed. A port nobody answers reads FFh (16-bit: FFFFh)
// and swallows writes. A 16-bit access to a device without a 16-bit handler is split into
// two byte accesses, low byte first, as the ISA bus does.
//
// The bus can record its traffic for tests (port, value, width, direction, time).

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/zeroed_vector.h"

namespace platform {

struct PortHandlers {
  std::function<uint8_t(uint16_t port)> read8;
  std::function<void(uint16_t port, uint8_t value)> write8;
  std::function<uint16_t(uint16_t port)> read16;               // optional
  std::function<void(uint16_t port, uint16_t value)> write16;  // optional
};

struct PortAccess {
  uint16_t port;
  uint16_t value;
  bool write;
  bool wide;
  int64_t time_ns;
};

class PortBus;

// Owns one attachment; moving it keeps the attachment, destroying it removes it.
class PortHandle {
 public:
  PortHandle() = default;
  PortHandle(PortHandle&& other) noexcept;
  PortHandle& operator=(PortHandle&& other) noexcept;
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;
  ~PortHandle();
  void Reset();

 private:
  friend class PortBus;
  PortHandle(PortBus* bus, uint64_t id) : bus_(bus), id_(id) {}
  PortBus* bus_ = nullptr;
  uint64_t id_ = 0;
};

class PortBus {
 public:
  PortBus();
  ~PortBus();

  [[nodiscard]] PortHandle Attach(uint16_t first, uint16_t last, PortHandlers handlers);

  uint8_t Read8(uint16_t port);
  void Write8(uint16_t port, uint8_t value);
  uint16_t Read16(uint16_t port);
  void Write16(uint16_t port, uint16_t value);

  // Traffic recording for tests; the clock source stamps each access.
  void SetTimeSource(std::function<int64_t()> now) { now_ = std::move(now); }
  void Record(bool on) { recording_ = on; }
  const std::vector<PortAccess>& traffic() const { return traffic_; }
  void ClearTraffic() { traffic_.clear(); }

 private:
  friend class PortHandle;
  struct Attachment {
    uint64_t id;
    uint16_t first, last;
    PortHandlers handlers;
  };
  const PortHandlers* Find(uint16_t port) const;
  void Detach(uint64_t id);
  void Log(uint16_t port, uint16_t value, bool write, bool wide);

  std::vector<Attachment> attachments_;
  ZeroedVector<int32_t> index_;  // port -> position in attachments_ + 1, 0 when none
  uint64_t next_id_ = 1;
  bool recording_ = false;
  std::vector<PortAccess> traffic_;
  std::function<int64_t()> now_;
};

}  // namespace platform
