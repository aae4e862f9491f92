// A heap allocation that fails ends the program at once, with the size it
// asked for: nothing is unwound and nothing is cleaned up, since doing either
// would need memory it does not have.  The "nothrow" forms keep answering a
// null pointer, which their callers are written to handle.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Null when it fails.  A zero-byte request still gets a distinct pointer.
void* try_allocate(std::size_t size) noexcept { return std::malloc(size ? size : 1); }

void* try_allocate(std::size_t size, std::align_val_t align) noexcept {
  void* p = nullptr;
  const auto alignment = std::max(static_cast<std::size_t>(align), sizeof(void*));
  return posix_memalign(&p, alignment, size ? size : 1) == 0 ? p : nullptr;
}

void* or_abort(void* p, std::size_t size) {
  if (p) return p;
  std::fprintf(stderr, "memory allocation of %zu bytes failed\n", size);
  std::abort();
}

}  // namespace

void* operator new(std::size_t size) { return or_abort(try_allocate(size), size); }
void* operator new[](std::size_t size) { return or_abort(try_allocate(size), size); }
void* operator new(std::size_t size, std::align_val_t align) { return or_abort(try_allocate(size, align), size); }
void* operator new[](std::size_t size, std::align_val_t align) { return or_abort(try_allocate(size, align), size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return try_allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return try_allocate(size); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return try_allocate(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return try_allocate(size, align);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
