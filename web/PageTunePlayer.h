#pragma once
// The tune in a browser page: the page's script plays it with a synthesizer built for the
// browser (site/music.js), once the user has first acted on the page, as browsers require
// before any sound. That synthesizer plays whole files, so it is given the tune less the
// events that a later event of the same instant overwrites (audio/CoalescedTune.h), as the
// desktop's player leaves them out on the way.

#include <cstdint>
#include <vector>

#include "audio/TunePlayer.h"

namespace web {

class PageTunePlayer final : public audio::TunePlayer {
 public:
  // `tune` passed CheckMidiFile.
  explicit PageTunePlayer(const std::vector<std::uint8_t>& tune);
  ~PageTunePlayer() override;
  PageTunePlayer(const PageTunePlayer&) = delete;
  PageTunePlayer& operator=(const PageTunePlayer&) = delete;

  bool Play() override;

 private:
  std::vector<std::uint8_t> tune_;  // the Standard MIDI File the synthesizer is given
};

}  // namespace web
