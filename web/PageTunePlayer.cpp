/*
 * Hands the page's music script a coalesced copy of the tune, and stops it when the player is
 * destroyed.
 */
#include "web/PageTunePlayer.h"

#include <emscripten/emscripten.h>

#include "audio/CoalescedTune.h"

// clang-format off
EM_JS(void, MusicPlay, (const void* bytes, int size), {
  Module.music.play(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, MusicStop, (), { Module.music.stop(); });
// clang-format on

namespace web {

PageTunePlayer::PageTunePlayer(const std::vector<std::uint8_t>& tune) : tune_(audio::CoalescedTune(tune)) {}

PageTunePlayer::~PageTunePlayer() { MusicStop(); }

// Always reports success; HEAPU8.slice gives the script its own copy of the bytes.
bool PageTunePlayer::Play() {
  MusicPlay(tune_.data(), static_cast<int>(tune_.size()));
  return true;
}

}  // namespace web
