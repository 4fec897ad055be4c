#pragma once
// Media-control command strings: the music layer the window talks to.

#include <cstdint>

namespace audio {

// Carries out one media-control command, such as "open tune.mid type sequencer alias
// tune", "play tune" or "close tune". The return buffer, its length and the callback
// window are accepted for the usual signature; no command here writes a reply.
// Returns 0 on success and a nonzero error code otherwise (the command then changes
// nothing).
std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t returnLength,
                             std::uintptr_t callbackWindow);

}  // namespace audio
