#pragma once
// Media-control command strings: the music layer the window talks to.

#include <cstdint>

namespace audio {

// Carries out one media-control command, such as "open tune.mid type sequencer alias
// tune", "play tune" or "close tune" (the accepted forms are listed in MciCommand.h).
// The return buffer, its length and the callback window are accepted for the usual
// signature; no command here has a reply, so a given buffer just receives an empty
// string.
//
// "open" finds, reads and checks the file (a bare name is looked for in the current
// directory, then beside the executable, then in <exe dir>/../share/varlo); "play"
// starts the tune from its beginning on a background thread and returns at once; "close"
// stops the sound and releases the audio device without waiting long for it. Nothing is
// ever printed.
//
// Returns 0 on success and a nonzero MciError code otherwise (the command then changes
// nothing). Safe to call from any thread.
std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t returnLength,
                             std::uintptr_t callbackWindow);

}  // namespace audio
