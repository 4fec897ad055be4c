#pragma once
// What plays an open tune. The command layer (Mci.h) finds, reads and checks a
// tune and hands its bytes to a player made for it; the desktop program's players play
// through FluidSynth (Sequencer.h), and another build brings players of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/MidiFile.h"

namespace audio {

class TunePlayer {
 public:
  // Stops the sound, waiting for the player only briefly.
  virtual ~TunePlayer() = default;
  // Starts the tune from its beginning, in the background, and returns at once; false if
  // it could not be started.
  virtual bool Play() = 0;
};

// Makes the player of one opened tune from the file's bytes, which passed CheckMidiFile,
// and what the check found out about them.
using TunePlayerFactory =
    std::function<std::unique_ptr<TunePlayer>(std::vector<std::uint8_t> tune, const MidiFileInfo& info)>;

}  // namespace audio
