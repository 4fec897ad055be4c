// The tune generator: what the score notation turns into, which mistakes it refuses, and
// the committed tune itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "audio/MidiFile.h"
#include "support/MidiFiles.h"
#include "tools/tune/TuneScore.h"

namespace {

using namespace audiotest;

// Channel messages of a file, in order, with their absolute ticks.
struct ChannelEvent {
  int track;
  std::uint32_t tick;
  int status;
  int data1;
  int data2;
  bool operator==(const ChannelEvent&) const = default;
};

std::vector<ChannelEvent> ChannelEvents(const Bytes& file) {
  std::vector<ChannelEvent> events;
  std::size_t at = 14;
  for (int track = 0; at + 8 <= file.size(); ++track) {
    const std::size_t end = at + 8 +
                            (std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
                             std::size_t{file[at + 6]} << 8 | file[at + 7]);
    std::uint32_t tick = 0;
    for (at += 8; at < end;) {
      std::uint32_t delta = 0;
      do delta = (delta << 7) | (file[at] & 0x7F);
      while (file[at++] & 0x80);
      tick += delta;
      const int status = file[at++];
      if (status == 0xFF) {
        at += 2 + file[at + 1];  // meta: type, one-byte length, data
      } else {
        const int kind = status & 0xF0;
        const bool two = kind != 0xC0 && kind != 0xD0;
        events.push_back({track, tick, status, file[at], two ? file[at + 1] : 0});
        at += two ? 2 : 1;
      }
    }
  }
  return events;
}

// Notes a file switches on and never off again (a note-on with velocity 0 is a note-off).
int NotesLeftSounding(const Bytes& file) {
  std::map<std::pair<int, int>, int> open;  // (channel, key) -> notes sounding
  for (const ChannelEvent& e : ChannelEvents(file)) {
    const int kind = e.status & 0xF0;
    int& sounding = open[{e.status & 0x0F, e.data1}];
    if (kind == 0x90 && e.data2 != 0) {
      ++sounding;
    } else if ((kind == 0x80 || kind == 0x90) && sounding > 0) {
      --sounding;
    }
  }
  int left = 0;
  for (const auto& [note, count] : open) left += count;
  return left;
}

TEST(MakeTune, CompilesNotesChordsRestsRepeatsAndDrums) {
  const char* score = R"(
title Test
tempo 120
time 4/4
ticks 480
voice lead channel 1 program 1 velocity 80 gate 50   # piano
voice beat channel 10 velocity 70 gate 100
section s
lead:    c4/4 e4+g4/4 r/4 f#4/8. bb4/16! | c5/1
beat x2: kick/2 hat/2
end
song: s s
)";
  const Bytes midi = tune::CompileScore(score);
  const auto check = audio::CheckMidiFile(midi);
  ASSERT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.info.format, 1);
  EXPECT_EQ(check.info.trackCount, 3);
  EXPECT_EQ(check.info.endTick, 4u * 1920u);
  EXPECT_DOUBLE_EQ(check.info.seconds, 8.0);
  EXPECT_EQ(NotesLeftSounding(midi), 0);

  std::vector<ChannelEvent> notes;
  for (const ChannelEvent& e : ChannelEvents(midi)) {
    const int kind = e.status & 0xF0;
    if (kind == 0x90 || kind == 0x80) notes.push_back(e);
    if (kind == 0xC0) {
      EXPECT_EQ(e.track, 1);  // the piano program, on the lead's channel only
      EXPECT_EQ(e.status, 0xC0);
      EXPECT_EQ(e.data1, 0);
    }
  }
  const std::vector<ChannelEvent> firstSection{
      {1, 0, 0x90, 60, 80},     {1, 240, 0x80, 60, 64},  // c4, half gate
      {1, 480, 0x90, 64, 80},   {1, 480, 0x90, 67, 80},  // e4+g4
      {1, 720, 0x80, 64, 64},   {1, 720, 0x80, 67, 64},
      {1, 1440, 0x90, 66, 80},  {1, 1620, 0x80, 66, 64},  // f#4 dotted eighth
      {1, 1800, 0x90, 70, 100}, {1, 1860, 0x80, 70, 64},  // bb4 sixteenth, accented
      {1, 1920, 0x90, 72, 80},  {1, 2880, 0x80, 72, 64},  // c5 whole
  };
  std::vector<ChannelEvent> lead;
  for (const ChannelEvent& e : notes) {
    if (e.track == 1 && e.tick < 3840) lead.push_back(e);
  }
  EXPECT_EQ(lead, firstSection);

  // Drums: channel 10 (status 0x99), bar repeated, section repeated; each note stops
  // exactly when the next one starts, and the off comes first.
  std::vector<std::pair<std::uint32_t, int>> kicks;
  for (const ChannelEvent& e : notes) {
    if (e.track == 2 && e.status == 0x99 && e.data1 == 36) kicks.emplace_back(e.tick, e.data2);
  }
  const std::vector<std::pair<std::uint32_t, int>> expectedKicks{{0, 70}, {1920, 70}, {3840, 70}, {5760, 70}};
  EXPECT_EQ(kicks, expectedKicks);
  for (std::size_t i = 1; i < notes.size(); ++i) {
    if (notes[i].track == 2 && notes[i - 1].track == 2 && notes[i].tick == notes[i - 1].tick) {
      EXPECT_EQ(notes[i - 1].status, 0x89) << "at tick " << notes[i].tick;
      EXPECT_EQ(notes[i].status, 0x99) << "at tick " << notes[i].tick;
    }
  }
}

TEST(MakeTune, RefusesScoresWithMistakesNamingTheLine) {
  const std::string head = "tempo 120\ntime 4/4\nvoice a channel 1 program 1\nvoice d channel 10\n";
  const std::pair<std::string, int> cases[] = {
      {head + "section s\na: c4/4 c4/4 c4/4\nend\nsong: s\n", 6},              // bar too short
      {head + "section s\na: c4/4 c4/4 c4/4 c4/4 c4/4\nend\nsong: s\n", 6},    // bar too long
      {head + "section s\na: c4/1 | c4/2\nend\nsong: s\n", 6},                 // second bar short
      {head + "section s\nb: c4/1\nend\nsong: s\n", 6},                        // unknown voice
      {head + "section s\nd: bongo/1\nend\nsong: s\n", 6},                     // unknown drum
      {head + "section s\na: c4/3 c4/2.\nend\nsong: s\n", 6},                  // no such length
      {head + "section s\na: c4\nend\nsong: s\n", 6},                          // length missing
      {head + "section s\na: h4/1\nend\nsong: s\n", 6},                        // no such pitch
      {head + "section s\na: c10/1\nend\nsong: s\n", 6},                       // octave too high
      {head + "section s\na: c4/1\nd: kick/1 | kick/1\nend\nsong: s\n", 5},    // voices differ
      {head + "section s\na: c4/1\nsong: s\n", 7},                             // no end
      {head + "section s\na: c4/1\nend\nsong: s t\n\n", 8},                    // unknown section
      {head + "section s\na: c4/1\nend\n", 7},                                 // no song
      {head + "a: c4/1\n", 5},                                                 // notes outside
      {head + "voice b channel 1\n", 5},                                       // channel taken
      {head + "voice b channel 2 program 129\n", 5},                           // no such program
      {head + "voice b channel 17\n", 5},                                      // no such channel
      {"time 4/4\nvoice a channel 1\nsection s\na: c4/1\nend\nsong: s\n", 4},  // no tempo
      {head + "tempo fast\n", 5},
  };
  for (const auto& [source, line] : cases) {
    try {
      tune::CompileScore(source);
      ADD_FAILURE() << "accepted:\n" << source;
    } catch (const tune::ScoreError& error) {
      EXPECT_EQ(error.Line(), line) << error.what() << "\n" << source;
    }
  }
}

TEST(MakeTune, TheCommittedTuneIsAPlayableMinuteOrLess) {
  const Bytes midi = ReadFile(VARLO_TUNE_ASSET);
  const auto check = audio::CheckMidiFile(midi);
  ASSERT_TRUE(check.ok) << check.problem;
  EXPECT_GE(check.info.seconds, 30.0);
  EXPECT_LE(check.info.seconds, 60.0);
  EXPECT_EQ(NotesLeftSounding(midi), 0);

  std::vector<int> channels;
  for (const ChannelEvent& e : ChannelEvents(midi)) {
    const int channel = (e.status & 0x0F) + 1;
    if (std::find(channels.begin(), channels.end(), channel) == channels.end()) channels.push_back(channel);
  }
  EXPECT_GE(channels.size(), 2u);
  EXPECT_LE(channels.size(), 4u);
}

}  // namespace
