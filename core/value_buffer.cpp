#include "core/value_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace talvor {

#if defined(__linux__) && !defined(MADV_COLLAPSE)
#define MADV_COLLAPSE 25  // Linux 6.1
#endif

// Room for count values, in memory that is quick to fill. Fresh memory
// takes a page fault per 4 KB page on first touch, and faults are dear (far
// more so in a virtual machine): filling a 4 MB buffer cost more than
// reading the file. Huge pages take one fault per 2 MB. So a large buffer
// is sized to whole huge pages less the allocator's 16-byte chunk header
// (the kernel then places the mapping on a huge-page boundary), asked to be
// backed by huge pages, and its first huge page, which the header already
// touched, collapsed into one. Each request only changes how the memory is
// backed, never what it holds, and is ignored where the kernel lacks it.
void ReserveValues(std::vector<float>& values, std::size_t count) {
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  constexpr std::size_t kChunkHeader = 64;  // generous: glibc takes 16 bytes
  const std::size_t bytes = count * sizeof(float);
  if (bytes < kHuge / 2) {
    values.reserve(count);
    return;
  }
  const std::size_t room = (bytes + kChunkHeader + kHuge - 1) / kHuge * kHuge - kChunkHeader;
  values.reserve(room / sizeof(float));
#ifdef __linux__
  const uintptr_t data = reinterpret_cast<uintptr_t>(values.data());
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  uintptr_t begin = (data + page - 1) & ~(page - 1);
  uintptr_t end = (data + room) & ~(page - 1);
  // With the header just past a huge-page boundary the allocation spans
  // whole huge pages, header and tail included: advise all of them.
  const uintptr_t huge_begin = data & ~(kHuge - 1);
  const bool aligned = data - huge_begin <= kChunkHeader;
  if (aligned) {
    begin = huge_begin;
    end = (data + room + kHuge - 1) & ~(kHuge - 1);
  }
  if (end <= begin) return;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  if (aligned) ::madvise(reinterpret_cast<void*>(begin), kHuge, MADV_COLLAPSE);
#ifdef MADV_POPULATE_WRITE
  // Memory freed and taken again (a program reading file after file) is in
  // place already: walking its pages once more would cost a third of the
  // read. Its last page tells.
  unsigned char resident = 0;
  if (::mincore(reinterpret_cast<void*>(end - page), page, &resident) != 0 || !(resident & 1))
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
#endif
}

}  // namespace talvor
