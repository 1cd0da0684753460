#include "platform/machine/port_bus.h"

#include <algorithm>

namespace platform {

PortHandle::PortHandle(PortHandle&& other) noexcept : bus_(other.bus_), id_(other.id_) {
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

PortBus::PortBus() : index_(0x10000, -1) {}
PortBus::~PortBus() = default;

PortHandle PortBus::Attach(uint16_t first, uint16_t last, PortHandlers handlers) {
  uint64_t id = next_id_++;
  attachments_.push_back({id, first, last, std::move(handlers)});
  int32_t pos = static_cast<int32_t>(attachments_.size() - 1);
  for (uint32_t p = first; p <= last; ++p) index_[p] = pos;
  return PortHandle(this, id);
}

void PortBus::Detach(uint64_t id) {
  std::erase_if(attachments_, [id](const Attachment& a) { return a.id == id; });
  std::fill(index_.begin(), index_.end(), -1);
  for (size_t i = 0; i < attachments_.size(); ++i) {
    for (uint32_t p = attachments_[i].first; p <= attachments_[i].last; ++p) {
      index_[p] = static_cast<int32_t>(i);
    }
  }
}

const PortHandlers* PortBus::Find(uint16_t port) const {
  int32_t pos = index_[port];
  return pos < 0 ? nullptr : &attachments_[static_cast<size_t>(pos)].handlers;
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
