#pragma once
// Checking MIDI files before they reach the synthesizer, which would otherwise accept
// anything and fail later without telling us.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace audio {

// Nothing larger is read. An open tune keeps its file's bytes in memory for as long as it
// is open (so that it can be played again), and a tune this size already holds about a
// million events.
inline constexpr std::size_t kMaxMidiFileBytes = 2u * 1024u * 1024u;

// The most memory a tune may take while it plays: the file twice (ours and the
// synthesizer player's copy), every event and message the player builds from it and the
// tuning tables its messages make the synthesizer keep (MidiFileInfo::playingBytes).
// Anything costlier is refused like a malformed file.
inline constexpr std::size_t kMaxPlayingBytes = 48u * 1024u * 1024u;

struct MidiFileInfo {
  int format = 0;  // 0 or 1
  int trackCount = 0;
  int ticksPerQuarter = 0;
  std::uint64_t endTick = 0;  // the latest End of Track over all tracks
  double seconds = 0.0;       // endTick converted with the file's tempo changes
  // What playing the tune allocates, bytes: the synthesizer's player's event records, the
  // system exclusive and text messages it keeps and the largest meta event it buffers
  // while reading, and the synthesizer's tuning tables. Not counting the copies of the
  // file itself.
  std::size_t playingBytes = 0;
};

struct MidiCheck {
  bool ok = false;
  std::string_view problem;  // a short reason when !ok
  MidiFileInfo info;
};

// Checks that the bytes form a Standard MIDI File the player can run to its end: an MThd
// header with format 0 or 1, a sane track count and a metrical division; then that many
// MTrk chunks with no other chunk among them, each lying inside the file, whose event
// streams parse completely and finish with End of Track; and that playing it takes at
// most kMaxPlayingBytes of memory, the problem naming that limit when it would not.
MidiCheck CheckMidiFile(std::span<const std::uint8_t> bytes);

// A preset of a General MIDI SoundFont: bank 128 holds the percussion kits.
struct TunePreset {
  int bank = 0;
  int program = 0;
  friend bool operator==(const TunePreset&, const TunePreset&) = default;
  friend bool operator<(const TunePreset& a, const TunePreset& b) {
    return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
  }
};

// The presets a tune selects, sorted and each once; none when CheckMidiFile refuses the
// bytes. Channel messages are taken in time order across the tracks, as the player sends
// them. A program change selects that program in the channel's bank: the last bank select
// MSB (controller 0) before it, or 0; the synthesizer's default bank-select style ignores
// the LSB (controller 32). Channel 10 plays percussion: its program changes select from bank
// 128 and its bank selects are ignored. A channel that plays a note before any program
// change plays program 0 (of bank 128 on channel 10). System exclusive resets are not
// followed.
std::vector<TunePreset> TunePresets(std::span<const std::uint8_t> bytes);

}  // namespace audio
