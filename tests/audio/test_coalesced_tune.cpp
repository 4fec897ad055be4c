// The tune a whole-file synthesizer is given: events that a later event of the same tick
// of the same track overwrites unobserved are taken out, and nothing else changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "audio/CoalescedTune.h"
#include "audio/MidiFile.h"
#include "support/MidiFiles.h"

namespace {

using audiotest::Bytes;

using audiotest::TracksFile;

// Appends the parts in the order given, so a track can be put together from event pieces.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Each case builds a file from its tracks with TracksFile, checks that the file is valid, and then
// compares what CoalescedTune gives back with a file built the same way from the expected tracks.
TEST(CoalescedTune, TakesOutWhatALaterEventOfTheSameTickAndTrackOverwrites) {
  struct Case {
    const char* what;
    std::vector<Bytes> tracks;
    std::vector<Bytes> expected;  // the tracks as given to the synthesizer
  };
  // Events with their delta times, each with its status written.
  const auto program = [](std::uint8_t number) { return Bytes{0x00, 0xC0, number}; };
  // A Set Tempo meta event with its three data bytes; the text and system exclusive events below
  // each carry a length byte before their data.
  const Bytes tempo{0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20};
  const Bytes text{0x00, 0xFF, 0x01, 1, 'a'};
  const Bytes sysex{0x00, 0xF0, 2, 0x7E, 0xF7};
  // Some traces through the cases. In the second case, 0x83 0x60 is 3·128 + 96 = 480 ticks; the
  // dropped program change carried that delta, so the kept one takes it. In the fourth case, the
  // controller change 0xB1 7 10 is dropped, and the 7 20 that ran on its status must then write
  // 0xB1 itself. In the last case, only program(1) is dropped, because the text and the system
  // exclusive end the holding.
  const Case cases[] = {
      {"program changes of one instant, running status: the last",
       {{0x00, 0xC0, 1, 0x00, 2, 0x00, 3, 0x00, 0x90, 60, 100}},
       {{0x00, 0xC0, 3, 0x00, 0x90, 60, 100}}},
      {"the instant's delta time goes to its first kept event",
       {{0x83, 0x60, 0xC0, 1, 0x00, 0xC0, 2, 0x10, 0x90, 60, 100}},
       {{0x83, 0x60, 0xC0, 2, 0x10, 0x90, 60, 100}}},
      {"a note between program changes hears the first; a note-off observes nothing",
       {{0x00, 0xC0, 1, 0x00, 0x90, 60, 100, 0x00, 0xC0, 2, 0x00, 0x80, 61, 0, 0x00, 0xC0, 3}},
       {{0x00, 0xC0, 1, 0x00, 0x90, 60, 100, 0x00, 0x80, 61, 0, 0x00, 0xC0, 3}}},
      {"a status written again where the one it ran on is taken out",
       {{0x00, 0x90, 60, 100, 0x00, 0xB1, 7, 10, 0x00, 7, 20, 0x00, 0x91, 60, 100}},
       {{0x00, 0x90, 60, 100, 0x00, 0xB1, 7, 20, 0x00, 0x91, 60, 100}}},
      {"other ticks, other channels and other controllers are kept",
       {{0x00, 0xC0, 1, 0x01, 2, 0x00, 0xC1, 3, 0x00, 0xB0, 7, 1, 0x00, 10, 1}},
       {{0x00, 0xC0, 1, 0x01, 2, 0x00, 0xC1, 3, 0x00, 0xB0, 7, 1, 0x00, 10, 1}}},
      {"one tick of two tracks is two instants",
       {{0x00, 0xC0, 1}, {0x00, 0xC0, 2}},
       {{0x00, 0xC0, 1}, {0x00, 0xC0, 2}}},
      {"a tempo between them stays with the player; a text and a system exclusive end the holding",
       {Join({program(1), tempo, program(2), text, program(3), sysex, program(4)})},
       {Join({tempo, program(2), text, program(3), sysex, program(4)})}},
  };
  // The input is asserted valid first, so that a mismatch points at the coalescing and not at a
  // bad fixture.
  for (const Case& c : cases) {
    const Bytes tune = TracksFile(c.tracks);
    // ASSERT ends the whole test at the first bad fixture rather than going on to the next case.
    ASSERT_TRUE(audio::CheckMidiFile(tune).ok) << c.what;
    EXPECT_EQ(audio::CoalescedTune(tune), TracksFile(c.expected)) << c.what;
  }
}

// One program change with its status is followed by 99,999 more at the same tick in running
// status, two bytes each, then a note that ends 480 ticks later.
TEST(CoalescedTune, AStormOfOneInstantBecomesOneEventOfATuneAsLong) {
  Bytes events{0x00, 0xC0, 0};
  // i % 128 keeps each program number below 0x80, so it stays a data byte.
  for (int i = 1; i < 100000; ++i) events.insert(events.end(), {0x00, static_cast<std::uint8_t>(i % 128)});
  events.insert(events.end(), {0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0});
  const Bytes tune = TracksFile({events});
  const audio::MidiCheck before = audio::CheckMidiFile(tune);
  ASSERT_TRUE(before.ok);

  const Bytes given = audio::CoalescedTune(tune);
  // The last one written has i = 99,999, and 99,999 % 128 = 31.
  const std::uint8_t last = (100000 - 1) % 128;
  EXPECT_EQ(given, TracksFile({{0x00, 0xC0, last, 0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}}));
  const audio::MidiCheck after = audio::CheckMidiFile(given);
  ASSERT_TRUE(after.ok);
  // Only zero-delta events are removed, so the last tick and the playing time must come out
  // exactly as before.
  EXPECT_EQ(after.info.endTick, before.info.endTick);
  EXPECT_DOUBLE_EQ(after.info.seconds, before.info.seconds);
}

// A file that cannot be read, here cut off at three different lengths, must come back byte for
// byte.
TEST(CoalescedTune, GivesBackWhatItCannotReadUnchanged) {
  const Bytes tune = TracksFile({{0x00, 0xC0, 1, 0x00, 0xC0, 2}});
  // The cuts fall at 5 bytes, at 16 bytes, and three bytes short of the end.
  for (const std::size_t cut : {std::size_t{5}, std::size_t{16}, tune.size() - 3}) {
    const Bytes part(tune.begin(), tune.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(audio::CoalescedTune(part), part) << "cut at " << cut;
  }
}

}  // namespace
