#pragma once
// Checking MIDI files before they reach the synthesizer, which would otherwise accept
// anything and fail later without telling us.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace audio {

// Nothing larger is read: a tune this size would play for hours.
inline constexpr std::size_t kMaxMidiFileBytes = 16u * 1024u * 1024u;

struct MidiFileInfo {
  int format = 0;  // 0 or 1
  int trackCount = 0;
  int ticksPerQuarter = 0;
  std::uint64_t endTick = 0;  // the latest End of Track over all tracks
  double seconds = 0.0;       // endTick converted with the file's tempo changes
  std::size_t notesStarted = 0;
  std::size_t notesLeftSounding = 0;  // note-ons without a matching note-off
};

struct MidiCheck {
  bool ok = false;
  std::string_view problem;  // a short reason when !ok
  MidiFileInfo info;
};

// Checks that the bytes form a Standard MIDI File the player can run to its end: an MThd
// header with format 0 or 1, a sane track count and a metrical division; then that many
// MTrk chunks with no other chunk among them, each lying inside the file, whose event
// streams parse completely and finish with End of Track.
MidiCheck CheckMidiFile(std::span<const std::uint8_t> bytes);

}  // namespace audio
