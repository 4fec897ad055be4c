#include "audio/AddressSpace.h"

#include <sys/mman.h>

namespace audio {

bool AddressSpaceAvailable(std::size_t bytes) {
  if (bytes == 0) return true;
  // A mapping no page of which may be touched: it takes no memory, but counts against the
  // address space limit like any other, so it is refused exactly when the limit would be
  // passed.
  void* probe = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, bytes);
  return true;
}

}  // namespace audio
