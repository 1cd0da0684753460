/*
 * Routes a port access to the handlers attached last for that port, through a table with one entry
 * for each of the 65536 port numbers. Attach and Detach keep the table in step with the attachment
 * list, so a lookup needs no search. A handle holds the bus pointer and an id that stays valid
 * when list positions shift; it calls Detach when reset or destroyed, so the bus must outlive it.
 */
#include "platform/machine/port_bus.h"

#include <algorithm>

namespace platform {

PortHandle::PortHandle(PortHandle&& other) noexcept : bus_(other.bus_), id_(other.id_) {
  // The source must forget the bus, or its destructor would detach the range the new handle now
  // owns.
  other.bus_ = nullptr;
}

PortHandle& PortHandle::operator=(PortHandle&& other) noexcept {
  if (this != &other) {
    Reset();
    bus_ = other.bus_;
    id_ = other.id_;
    other.bus_ = nullptr;
  }
  return *this;
}

PortHandle::~PortHandle() {
  Reset();
}

void PortHandle::Reset() {
  if (bus_) bus_->Detach(id_);
  bus_ = nullptr;
}

PortBus::PortBus() : index_(0x10000) {}
PortBus::~PortBus() = default;

PortHandle PortBus::Attach(uint16_t first, uint16_t last, PortHandlers handlers) {
  uint64_t id = next_id_++;
  attachments_.push_back({id, first, last, std::move(handlers)});
  const int32_t pos = static_cast<int32_t>(attachments_.size());
  // The counter is 32 bits wide because a 16-bit one would wrap at last = FFFFh and never end the
  // loop.
  for (uint32_t p = first; p <= last; ++p) index_[p] = pos;
  return PortHandle(this, id);
}

// Only the ports the attachment held and the attachments after it (whose positions move
// down) are indexed again; a later attachment wins a port, as in Attach.
void PortBus::Detach(uint64_t id) {
  auto it = std::find_if(attachments_.begin(), attachments_.end(),
                         [id](const Attachment& a) { return a.id == id; });
  if (it == attachments_.end()) return;
  const size_t gone = static_cast<size_t>(it - attachments_.begin());
  const uint32_t first = it->first, last = it->last;
  attachments_.erase(it);
  for (uint32_t p = first; p <= last; ++p) index_[p] = 0;
  for (size_t i = 0; i < attachments_.size(); ++i) {
    const Attachment& a = attachments_[i];
    uint32_t from = a.first, to = a.last;
    // Earlier attachments keep their positions and only take back what the removed one covered:
    // with 200h-20Fh freed, an earlier 208h-217h is indexed again for 208h-20Fh. Without an
    // overlap from exceeds to and nothing is written.
    if (i < gone) {
      from = std::max(from, first);
      to = std::min(to, last);
    }
    for (uint32_t p = from; p <= to; ++p) index_[p] = static_cast<int32_t>(i + 1);
  }
}

const PortHandlers* PortBus::Find(uint16_t port) const {
  const int32_t pos = index_[port];
  return pos == 0 ? nullptr : &attachments_[static_cast<size_t>(pos - 1)].handlers;
}

void PortBus::Log(uint16_t port, uint16_t value, bool write, bool wide) {
  if (recording_) traffic_.push_back({port, value, write, wide, now_ ? now_() : 0});
}

uint8_t PortBus::Read8(uint16_t port) {
  const PortHandlers* h = Find(port);
  uint8_t v = (h && h->read8) ? h->read8(port) : 0xFF;
  Log(port, v, false, false);
  return v;
}

void PortBus::Write8(uint16_t port, uint8_t value) {
  // Logged before the handler runs, so accesses the handler makes itself follow it in the traffic.
  Log(port, value, true, false);
  const PortHandlers* h = Find(port);
  if (h && h->write8) h->write8(port, value);
}

uint16_t PortBus::Read16(uint16_t port) {
  const PortHandlers* h = Find(port);
  if (h && h->read16) {
    uint16_t v = h->read16(port);
    Log(port, v, false, true);
    return v;
  }
  uint8_t lo = Read8(port);
  // The high byte comes from whoever holds port + 1, which wraps from FFFFh to 0.
  uint8_t hi = Read8(static_cast<uint16_t>(port + 1));
  return static_cast<uint16_t>(lo | (hi << 8));
}

void PortBus::Write16(uint16_t port, uint16_t value) {
  const PortHandlers* h = Find(port);
  if (h && h->write16) {
    Log(port, value, true, true);
    h->write16(port, value);
    return;
  }
  Write8(port, static_cast<uint8_t>(value));
  Write8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace platform
