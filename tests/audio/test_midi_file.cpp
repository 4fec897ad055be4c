// Checking MIDI files before they reach the synthesizer.

#include <gtest/gtest.h>

#include "audio/MidiFile.h"
#include "support/MidiFiles.h"

namespace {

using audio::CheckMidiFile;
using namespace audiotest;

// Joins the byte pieces in order into one buffer, for headers, chunks and event runs.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A format 1 file: a conductor track with a tempo, then a melody of two half-second notes.
Bytes TwoTrackFile() {
  const Bytes conductor{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
  return Concat({Header(1, 2, 480), TrackChunk(conductor), TrackChunk(MelodyEvents({60, 64}, 480))});
}

// Each case states the track count, the last tick and the playing time. The timing of the
// MelodyFile case follows: 1440 ticks at 480 a quarter is three quarters, or 1.5 seconds at half a
// second each.
TEST(MidiFileCheck, AcceptsWellFormedFilesAndMeasuresThem) {
  struct Case {
    const char* name;
    Bytes file;
    int tracks;
    std::uint64_t endTick;
    double seconds;
  };
  // 0x83 0x60 is 480 ticks. Notes are ended by a note-on of velocity 0 under running status, and
  // two notes of 480 ticks make 960 ticks.
  const Bytes runningStatus{0x00, 0x90, 60,   100, 0x83, 0x60, 60,   0,    0x00, 62,
                            100,  0x83, 0x60, 62,  0,    0x00, 0xFF, 0x2F, 0x00};
  // With 96 ticks a quarter, the 960-tick note is ten quarters, and the expected 5.0 seconds gives
  // half a second each.
  const Bytes sysexAndMeta = Concat({
      Bytes{0x00, 0xFF, 0x54, 0x05, 0x60, 0, 0, 0, 0},        // SMPTE offset
      Bytes{0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8},             // time signature
      Bytes{0x00, 0xFF, 0x59, 0x02, 0, 0},                    // key signature
      Bytes{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},  // system exclusive
      Bytes{0x00, 0xFF, 0x03, 0x02, 'h', 'i'},                // track name
      Bytes{0x00, 0x90, 60, 100, 0x87, 0x40, 0x80, 60, 0},    // a note of 960 ticks
      kEndOfTrack,
  });
  // Bytes after End of Track inside the chunk are tolerated and add no time, so the end tick stays
  // 0.
  const Bytes junkAfterEnd = Concat({kEndOfTrack, Bytes{0x12, 0x34}});
  const Case cases[] = {
      {"one melody track", MelodyFile({60, 62, 64}), 1, 1440, 1.5},
      {"conductor and melody", TwoTrackFile(), 2, 960, 1.0},
      {"running status", Concat({Header(0, 1, 480), TrackChunk(runningStatus)}), 1, 960, 1.0},
      {"system exclusive, text and signatures", Concat({Header(0, 1, 96), TrackChunk(sysexAndMeta)}), 1, 960,
       5.0},
      {"bytes after End of Track", Concat({Header(0, 1, 480), TrackChunk(junkAfterEnd)}), 1, 0, 0.0},
      {"bytes after the last track", Concat({MelodyFile({60}), Bytes{0xDE, 0xAD}}), 1, 480, 0.5},
  };
  for (const Case& c : cases) {
    const auto check = CheckMidiFile(c.file);
    ASSERT_TRUE(check.ok) << c.name << ": " << check.problem;
    EXPECT_EQ(check.info.trackCount, c.tracks) << c.name;
    EXPECT_EQ(check.info.endTick, c.endTick) << c.name;
    EXPECT_NEAR(check.info.seconds, c.seconds, 1e-9) << c.name;
  }
}

// The conductor sets a tempo at tick 0, and the melody sets a slower one at tick 480. So 480 ticks
// at 0.5 seconds plus 480 at 1.0 second give 1.5 seconds. A tempo from any track counts.
TEST(MidiFileCheck, DurationFollowsTempoChangesInAnyTrack) {
  // 120 bpm for the first quarter, then 60 bpm (set from the melody track) for the second.
  const Bytes conductor{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
  // 0x83 0x60 is 480 ticks. The tempo meta sits between the note-on and the note-off, each 480
  // ticks apart.
  Bytes melody{0x00, 0x90, 60, 100, 0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x83, 0x60, 0x80, 60, 0};
  melody.insert(melody.end(), kEndOfTrack.begin(), kEndOfTrack.end());
  const auto check = CheckMidiFile(Concat({Header(1, 2, 480), TrackChunk(conductor), TrackChunk(melody)}));
  ASSERT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.info.endTick, 960u);
  EXPECT_NEAR(check.info.seconds, 1.5, 1e-9);
}

TEST(MidiFileCheck, RefusesTunesThePlayerWouldNeedTooMuchMemoryFor) {
  // Tuning messages first, then channel pressures with running status: two bytes an event
  // in the file, one record of the player's each.
  const Bytes tuning{0x00, 0xF0, 0x0C, 0x7F, 0x7F, 0x08, 0x07, 0, 0, 1, 60, 60, 0, 0, 0xF7};  // bank, program
  const Bytes dataEntry{0x00, 0xB0, 6, 0};  // a tuning program
  // The file holds the given number of copies of the tuning message, each with its index written
  // in, then one channel pressure with its status and the rest in running status.
  const auto file = [&](const Bytes& tuningMessage, std::size_t tunings, std::size_t pressures) {
    Bytes events;
    for (std::size_t i = 0; i < tunings; ++i) {
      Bytes message = tuningMessage;
      // Only the longer system exclusive has room at indexes 7 and 8. There, i / 128 and i % 128
      // make each of the 128 · 128 copies distinct. The four-byte data entry gets i % 128 in its
      // value byte.
      if (message.size() > 8) {
        message[7] = static_cast<std::uint8_t>(i / 128);
        message[8] = static_cast<std::uint8_t>(i % 128);
      } else {
        message[3] = static_cast<std::uint8_t>(i % 128);
      }
      events.insert(events.end(), message.begin(), message.end());
    }
    events.insert(events.end(), {0x00, 0xD0, 64});
    // The loop starts at 1 because the first pressure was written above with its status.
    for (std::size_t i = 1; i < pressures; ++i) events.insert(events.end(), {0x00, 64});
    events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    return Concat({Header(0, 1, 96), TrackChunk(events)});
  };
  // The number of events that fill kMaxPlayingBytes at 48 bytes each.
  const std::size_t budgetEvents = audio::kMaxPlayingBytes / 48;
  const std::size_t everyTuning = 128 * 128;  // a table each, about 17 MiB in all
  struct Case {
    const char* what;
    Bytes file;
    bool accepted;
  };
  // The third is within the file size limit, and within the budget but for the file copies.
  const Case cases[] = {
      {"a few events", file(tuning, 0, 1000), true},
      {"events for half the budget", file(tuning, 0, budgetEvents / 2), true},
      {"events for all of it", file(tuning, 0, budgetEvents * 19 / 20), false},
      {"a tuning table for every bank and program", file(tuning, everyTuning, 1), true},
      {"events for three quarters of the budget", file(tuning, 0, budgetEvents * 3 / 4), true},
      {"the same with every tuning table", file(tuning, everyTuning, budgetEvents * 3 / 4), false},
      {"the same with every tuning program selected", file(dataEntry, everyTuning, budgetEvents * 3 / 4),
       false},
  };
  // The shift by 20 gives the budget in whole MiB, rounded down. A refusal must name this figure
  // in its problem text.
  const std::string limit = std::to_string(audio::kMaxPlayingBytes >> 20) + " MiB";
  for (const Case& c : cases) {
    // Every file stays under the file size limit, so a refusal here can only come from the memory
    // budget.
    ASSERT_LE(c.file.size(), audio::kMaxMidiFileBytes) << c.what;
    const auto check = CheckMidiFile(c.file);
    EXPECT_EQ(check.ok, c.accepted) << c.what << ": " << check.problem;
    if (!c.accepted) {
      EXPECT_NE(check.problem.find(limit), std::string_view::npos) << c.what << ": " << check.problem;
    }
  }
}

TEST(MidiFileCheck, RejectsMalformedFiles) {
  const Bytes melody = MelodyEvents({60}, 480);
  const auto withTrack = [](const Bytes& head, const Bytes& events) {
    return Concat({head, TrackChunk(events)});
  };
  const auto withEvents = [&](const Bytes& events) { return withTrack(Header(0, 1, 480), events); };
  const auto ending = [](const Bytes& events) { return Concat({events, kEndOfTrack}); };
  // The header claims 8 bytes instead of 6.
  const Bytes longHeader{'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 1, 0xE0, 0, 0};
  Bytes lyingLength = withEvents(melody);
  // After the 14-byte header and the 4-byte chunk id, the track's big-endian length takes bytes 18
  // to 21, so byte 21 is its lowest byte.
  lyingLength[21] += 1;  // the track claims one byte more than the file holds
  // Each delta FF FF FF 7F is 268,435,455, the largest four-byte value, followed by an empty text
  // meta. Eight of them make 2,147,483,640, still under 2^31 − 1, while nine make 2,415,919,095,
  // which is past it.
  Bytes longestWaits;    // nine of the longest delta times overflow the player's tick counter
  for (int i = 0; i < 9; ++i)
    longestWaits.insert(longestWaits.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});

  // Each entry breaks one rule of an otherwise playable file: the framing of the header or chunks,
  // the event syntax, the length of a meta event, a message kind that is not accepted, or a length
  // of time too long to count.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '\n'}},
      {"RIFF wrapper", Concat({Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, MelodyFile({60})})},
      {"header only", Header(0, 1, 480)},
      {"header length 8", withTrack(longHeader, melody)},
      {"format 2", withTrack(Header(2, 1, 480), melody)},
      {"format 0 with two tracks", Concat({Header(0, 2, 480), TrackChunk(melody), TrackChunk(melody)})},
      {"zero tracks", Header(1, 0, 480)},
      {"65535 tracks", withTrack(Header(1, 65535, 480), melody)},
      {"zero division", withTrack(Header(0, 1, 0), melody)},
      {"SMPTE division", withTrack(Header(0, 1, 0xE728), melody)},
      {"second track missing", withTrack(Header(1, 2, 480), melody)},
      {"track longer than the file", lyingLength},
      {"binary chunk id",
       Concat({Header(0, 1, 480), Bytes{0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0}, TrackChunk(melody)})},
      // The player would take this chunk for the track and never play the real one.
      {"unknown chunk before the track",
       Concat({Header(0, 1, 480), Bytes{'X', 'y', 'z', 'w', 0, 0, 0, 2, 0xAA, 0xBB}, TrackChunk(melody)})},
      {"escaped system exclusive", ending({0x00, 0xF7, 0x02, 0x01, 0x02})},
      {"no End of Track", withEvents({0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0})},
      {"End of Track with data", withEvents({0x00, 0xFF, 0x2F, 0x01, 0x00})},
      {"data byte without status", ending({0x00, 60, 100})},
      {"running status after meta", ending({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 60, 0})},
      {"data byte with high bit", ending({0x00, 0x90, 0x80, 100})},
      {"cut channel message", withEvents({0x00, 0x90, 60})},
      {"five byte delta", ending({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 0})},
      {"meta longer than the track", withEvents({0x00, 0xFF, 0x01, 0x7F, 'a'})},
      {"sysex longer than the track", withEvents({0x00, 0xF0, 0x40, 0x01})},
      {"system real-time byte", ending({0x00, 0xF8})},
      {"song position message", ending({0x00, 0xF2, 0x00, 0x00})},
      {"zero tempo", ending({0x00, 0xFF, 0x51, 0x03, 0, 0, 0})},
      {"short tempo", ending({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1})},
      {"short SMPTE offset", ending({0x00, 0xFF, 0x54, 0x04, 0x60, 0, 0, 0})},
      {"long time signature", ending({0x00, 0xFF, 0x58, 0x05, 4, 2, 24, 8, 0})},
      {"short key signature", ending({0x00, 0xFF, 0x59, 0x01, 0})},
      {"track too long to count", ending(longestWaits)},
  };
  // Refusing is not enough: every refusal must also come with a problem text.
  for (const auto& [name, file] : cases) {
    const auto check = CheckMidiFile(file);
    EXPECT_FALSE(check.ok) << name;
    EXPECT_FALSE(check.problem.empty()) << name;
  }
}

// The whole file is accepted, and every shorter prefix of it, down to empty, must be refused, so
// no cut point looks complete.
TEST(MidiFileCheck, RejectsEveryTruncation) {
  const Bytes file = TwoTrackFile();
  ASSERT_TRUE(CheckMidiFile(file).ok);
  for (std::size_t length = 0; length < file.size(); ++length) {
    // std::span(file).first(length) checks each prefix in place, with no copy of the bytes.
    EXPECT_FALSE(CheckMidiFile(std::span(file).first(length)).ok) << "cut to " << length << " bytes";
  }
}

}  // namespace
