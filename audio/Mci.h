#pragma once
// The media-control command strings the window plays its tune with, and the one tune they
// open. Three forms are understood, each word separated from the next by one space:
//   open FILE type sequencer alias NAME
//   play NAME
//   close NAME
// where FILE and NAME are words without spaces. Any other text is refused.
//
// "open" finds, reads and checks the file (a bare name is looked for in the current
// directory, then beside the executable, then in <exe dir>/../share/varlo) and makes the
// tune's player; "play" starts the tune from its beginning in the background and returns at
// once; "close" stops the sound and lets the player go. Nothing is ever printed: why a
// command failed goes to the diagnostics (Diagnostics.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "audio/TunePlayer.h"

namespace audio {

// Result codes. A refused command changes nothing.
enum class MciError : std::uint32_t {
  kNone = 0,
  kUnknownCommand = 1,  // not one of the three forms
  kAliasInUse = 2,      // open while a tune is open
  kUnknownAlias = 3,    // play or close of a name no open tune has
  kNoTune = 4,          // no file of that name could be read, or what was read is no tune to play
  kPlaybackFailed = 5,  // the tune's player could not be made or started
};

// At most one open tune, under the name it was opened as, played by a player `players`
// makes. Called from one thread.
class MediaControl {
 public:
  explicit MediaControl(TunePlayerFactory players);

  MciError Send(std::string_view command);

 private:
  MciError Open(std::string_view file, std::string_view alias);

  TunePlayerFactory players_;
  std::string alias_;                   // the open tune's name
  std::unique_ptr<TunePlayer> player_;  // the open tune's player; null while none is open
};

// Sets the players of the process's tunes, once at start before the first command.
void UseTunePlayers(TunePlayerFactory players);

// Carries out one command on the process's tune. The return buffer, its length and the
// callback window make the usual signature; no command here has a reply, so a buffer
// given just receives an empty string. Returns 0 or an MciError code.
std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t returnLength,
                             std::uintptr_t callbackWindow);

}  // namespace audio
