// The presets a tune selects, read from its channel messages as the player sends them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/MidiFile.h"
#include "support/AudioTestSupport.h"
#include "support/TunePresetPrint.h"

namespace {

using audio::TunePreset;
using namespace audiotest;

// A file of these tracks, each given as its events without End of Track.
Bytes Tune(const std::vector<Bytes>& tracks) {
  Bytes file = Header(tracks.size() == 1 ? 0 : 1, static_cast<int>(tracks.size()), 480);
  for (Bytes events : tracks) {
    events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    const Bytes chunk = TrackChunk(events);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

TEST(TunePresets, FollowsProgramChangesBankSelectsAndThePercussionChannel) {
  struct Case {
    const char* name;
    Bytes tune;
    std::vector<TunePreset> presets;
  };
  const Bytes noteOnChannel1{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
  const Case cases[] = {
      {"program changes, sorted and each once",
       Tune({{0x00, 0xC0, 40, 0x00, 0xC1, 5, 0x10, 0xC0, 5, 0x00, 0xC2, 40}}),
       {{0, 5}, {0, 40}}},
      {"a bank select MSB picks the bank, its LSB is ignored",
       Tune({{0x00, 0xB0, 0, 8, 0x00, 0xB0, 32, 3, 0x00, 0xC0, 25}}),
       {{8, 25}}},
      {"a bank select holds for later program changes on its channel only",
       Tune({{0x00, 0xC0, 1, 0x00, 0xB0, 0, 2, 0x00, 0xC1, 3,
              0x10, 0xC0, 4, 0x00, 0xB0, 0, 0, 0x00, 0xC0, 5}}),
       {{0, 1}, {0, 3}, {0, 5}, {2, 4}}},
      {"channel 10 selects from the percussion bank, whatever its bank select",
       Tune({{0x00, 0xB9, 0, 5, 0x00, 0xC9, 25}}),
       {{128, 25}}},
      {"notes without a program change play program 0",
       Tune({noteOnChannel1, {0x00, 0x99, 36, 90}}),
       {{0, 0}, {128, 0}}},
      {"a bank select alone does not change what plays",
       Tune({{0x00, 0xB0, 0, 8, 0x00, 0x90, 60, 100}}),
       {{0, 0}}},
      {"a note before the first program change",
       Tune({{0x00, 0x90, 60, 100, 0x10, 0xC0, 9, 0x00, 0x90, 62, 100}}),
       {{0, 0}, {0, 9}}},
      {"a note on of velocity 0 is a note off", Tune({{0x00, 0x90, 60, 0}}), {}},
      {"running status", Tune({{0x00, 0xB0, 0, 7, 0x00, 0xC0, 11, 0x00, 12}}), {{7, 11}, {7, 12}}},
      // Tracks are merged by time: the bank select at tick 16 comes after the program
      // change at tick 0 of the second track and before the one at tick 32.
      {"messages in time order across tracks",
       Tune({{0x10, 0xB3, 0, 4}, {0x00, 0xC3, 20, 0x20, 0xC3, 21}}),
       {{0, 20}, {4, 21}}},
      {"nothing played", Tune({{0x00, 0xFF, 0x03, 0x01, 'x'}}), {}},
      {"not a tune", Bytes(64, 0x5A), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(audio::TunePresets(c.tune), c.presets) << c.name;
  }
}

}  // namespace
