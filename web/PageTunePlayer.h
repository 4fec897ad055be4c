#pragma once
// The tune in a browser page: the page's script plays it with a synthesizer built for the
// browser (site/music.js), once the user has first acted on the page, as browsers require
// before any sound.

#include <cstdint>
#include <utility>
#include <vector>

#include "audio/TunePlayer.h"

namespace web {

class PageTunePlayer final : public audio::TunePlayer {
 public:
  explicit PageTunePlayer(std::vector<std::uint8_t> tune) : tune_(std::move(tune)) {}
  ~PageTunePlayer() override;
  PageTunePlayer(const PageTunePlayer&) = delete;
  PageTunePlayer& operator=(const PageTunePlayer&) = delete;

  bool Play() override;
  void Stop() override;

 private:
  std::vector<std::uint8_t> tune_;  // checked Standard MIDI File bytes
};

}  // namespace web
