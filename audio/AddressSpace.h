#pragma once
// How much more memory the process may map: under a limit on its address space (`ulimit
// -v`) a library that does not check its allocations crashes when one fails, as the
// synthesizer's SoundFont loader does. The music worker asks first.

#include <cstddef>

namespace audio {

// Whether the process may still map `bytes` more of address space right now.
bool AddressSpaceAvailable(std::size_t bytes);

}  // namespace audio
