#pragma once
// Finding, reading and checking MIDI files before they reach the synthesizer, which
// would otherwise accept anything and fail later without telling us.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace audio {

// Nothing larger is read: a tune this size would play for hours.
inline constexpr std::size_t kMaxMidiFileBytes = 16u * 1024u * 1024u;

// Where a file name without a directory part is looked for, in order: the current
// directory, then the directory holding the running executable, then the installed data
// folder <exe dir>/../share/varlo (the last two when the executable can be found).
std::vector<std::filesystem::path> bareNameSearchDirs();

// A name with a directory part is returned as given. A bare name is joined to the first
// search directory where it names a regular file; when there is none, to the first
// search directory (so that reading it reports the file as missing).
std::filesystem::path resolveMediaPath(const std::string& name,
                                       const std::vector<std::filesystem::path>& searchDirs);

enum class ReadStatus { Ok, NotFound, Unreadable, TooLarge };

struct FileBytes {
  ReadStatus status = ReadStatus::NotFound;
  std::vector<std::uint8_t> bytes;
};

// Reads a whole regular file, opened for reading only. Never blocks on FIFOs or devices:
// anything but a regular file is Unreadable. Files over maxBytes are TooLarge.
FileBytes readWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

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
MidiCheck checkMidiFile(std::span<const std::uint8_t> bytes);

}  // namespace audio
