#pragma once
// Helpers for the music tests that need no synthesizer: small MIDI files built in memory,
// the tune's presets printed, files written and read whole, and a private temporary
// directory.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "audio/MidiFile.h"

namespace audio {

// Lets test failures name a preset as bank:program.
inline void PrintTo(const TunePreset& preset, std::ostream* out) {
  *out << preset.bank << ":" << preset.program;
}

}  // namespace audio

namespace audiotest {

using Bytes = std::vector<std::uint8_t>;

inline void AppendBigEndian(Bytes& out, std::uint32_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void AppendVlq(Bytes& out, std::uint32_t value) {
  Bytes groups;
  do {
    groups.insert(groups.begin(), static_cast<std::uint8_t>((value & 0x7F) | (groups.empty() ? 0 : 0x80)));
    value >>= 7;
  } while (value != 0);
  out.insert(out.end(), groups.begin(), groups.end());
}

inline Bytes Header(int format, int tracks, int division) {
  Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  AppendBigEndian(out, static_cast<std::uint32_t>(format), 2);
  AppendBigEndian(out, static_cast<std::uint32_t>(tracks), 2);
  AppendBigEndian(out, static_cast<std::uint32_t>(division), 2);
  return out;
}

// An MTrk chunk around the given event bytes (which include their delta times).
inline Bytes TrackChunk(const Bytes& events) {
  Bytes out{'M', 'T', 'r', 'k'};
  AppendBigEndian(out, static_cast<std::uint32_t>(events.size()), 4);
  out.insert(out.end(), events.begin(), events.end());
  return out;
}

inline const Bytes kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};

// A file of these tracks, each given as its events (delta times included) without End of
// Track: format 0 for one track, 1 for more, 480 ticks a quarter note.
inline Bytes TracksFile(const std::vector<Bytes>& tracks) {
  Bytes file = Header(tracks.size() == 1 ? 0 : 1, static_cast<int>(tracks.size()), 480);
  for (Bytes events : tracks) {
    events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
    const Bytes chunk = TrackChunk(events);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// Events of a melody on channel 0 with a piano: each key sounds for `ticksEach`.
inline Bytes MelodyEvents(const std::vector<int>& keys, std::uint32_t ticksEach) {
  Bytes out{0x00, 0xC0, 0x00};
  for (const int key : keys) {
    out.insert(out.end(), {0x00, 0x90, static_cast<std::uint8_t>(key), 100});
    AppendVlq(out, ticksEach);
    out.insert(out.end(), {0x80, static_cast<std::uint8_t>(key), 0x40});
  }
  out.insert(out.end(), kEndOfTrack.begin(), kEndOfTrack.end());
  return out;
}

// A format 0 file at the default 120 beats a minute: with 480 ticks a quarter note,
// `ticksEach` = 480 makes each note half a second long.
inline Bytes MelodyFile(const std::vector<int>& keys, std::uint32_t ticksEach = 480) {
  Bytes out = Header(0, 1, 480);
  const Bytes chunk = TrackChunk(MelodyEvents(keys, ticksEach));
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory under the system temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varlo-audio-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace audiotest
