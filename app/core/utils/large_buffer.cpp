#include "core/utils/large_buffer.h"

#include <cstdint>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr qsizetype hugePage = qsizetype(2) << 20;
}  // namespace

QByteArray LargeBuffer::withCapacity(qsizetype capacity) {
  QByteArray bytes;
  bytes.reserve(capacity);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes.capacity() >= 4 * hugePage) {
    // Only the whole huge pages inside the block, which nothing has touched yet; a system without
    // them refuses the advice, and the buffer is as good as any other.
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (start + hugePage - 1) & ~std::uintptr_t(hugePage - 1);
    const std::uintptr_t end = (start + std::uintptr_t(bytes.capacity())) & ~std::uintptr_t(hugePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#endif
  return bytes;
}
