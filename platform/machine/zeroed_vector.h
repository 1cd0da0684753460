#pragma once
// Large buffers that start as zeros without being written. calloc takes big blocks as
// fresh pages from the system, which are zero already, so a megabyte of machine memory
// costs nothing until a page of it is used; filling it with zeros would touch every page
// at every start.
//
// For buffers sized once, at construction: the allocator leaves value-initialised
// elements as calloc gave them, so a vector that shrinks and grows again in place would
// keep its old values.

#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

template <class T>
struct ZeroedAllocator {
  static_assert(std::is_trivial_v<T>, "zeros must be a valid value of T");
  using value_type = T;

  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}

  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }

  // The value-initialised element is calloc's zero: nothing to write.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const {
    return true;
  }
};

template <class T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

}  // namespace platform
