#pragma once
// Helpers for the audio tests: small MIDI files built in memory, sound outputs that write
// WAV files, a WAV reader and a private temporary directory.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/Sequencer.h"

namespace audio {

// Lets test failures name the outcome instead of dumping its bytes.
inline void PrintTo(PlaybackOutcome outcome, std::ostream* out) {
  static const char* const kNames[] = {"NotStarted",    "Running",     "PlayedToEnd",
                                       "Cancelled",     "TimedOut",    "NoSoundFont",
                                       "NoAudioOutput", "SetupFailed", "NoSynthesizer"};
  *out << kNames[static_cast<int>(outcome)];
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

// Events of a melody on channel 0 with a piano: each key sounds for `ticksEach`.
inline Bytes MelodyEvents(const std::vector<int>& keys, std::uint32_t ticksEach) {
  Bytes out{0x00, 0xC0, 0x00};
  for (int key : keys) {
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

// 16-bit PCM samples of a WAV file, channels interleaved.
struct Wav {
  bool valid = false;
  int channels = 0;
  int sampleRate = 0;
  std::vector<std::int16_t> samples;

  double Seconds() const {
    return valid && channels > 0 ? static_cast<double>(samples.size()) / channels / sampleRate : 0.0;
  }
  // The largest absolute sample between two times, in seconds from the start.
  int Peak(double from, double to) const {
    int best = 0;
    const auto first =
        static_cast<std::size_t>(std::max(0.0, from) * sampleRate) * static_cast<std::size_t>(channels);
    const auto last = std::min(
        samples.size(), static_cast<std::size_t>(to * sampleRate) * static_cast<std::size_t>(channels));
    for (std::size_t i = first; i < last; ++i) best = std::max(best, std::abs(static_cast<int>(samples[i])));
    return best;
  }
};

inline Wav ReadWav(const std::filesystem::path& path) {
  const Bytes bytes = ReadFile(path);
  Wav wav;
  const auto le = [&](std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
  };
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
      std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
    return wav;
  }
  bool haveFormat = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
    const std::size_t size = le(at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
      if (le(body, 2) != 1 || le(body + 14, 2) != 16) return wav;  // 16-bit PCM only
      wav.channels = static_cast<int>(le(body + 2, 2));
      wav.sampleRate = static_cast<int>(le(body + 4, 4));
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      const std::size_t end = std::min(bytes.size(), body + size);
      for (std::size_t i = body; i + 1 < end; i += 2)
        wav.samples.push_back(static_cast<std::int16_t>(le(i, 2)));
      wav.valid = wav.channels > 0 && wav.sampleRate > 0;
      return wav;
    }
    at = body + size + (size & 1);
  }
  return wav;
}

// Waits until every sequencer worker of the process has finished (bounded).
inline bool WaitForNoWorkers(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (audio::Sequencer::RunningWorkers() != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// FluidSynth's file driver: the tune written to a WAV file at playback speed, driven as the
// sound device is.
class RealTimeWavOutput : public audio::AudioDeviceOutput {
 public:
  explicit RealTimeWavOutput(std::string path) : path_(std::move(path)) {}
  bool Configure(const audio::FluidSynthLibrary& fs, fluid_settings_t* settings) const override {
    return AudioDeviceOutput::Configure(fs, settings) &&
           fs.fluid_settings_setstr(settings, "audio.driver", "file") == FLUID_OK &&
           fs.fluid_settings_setstr(settings, "audio.file.name", path_.c_str()) == FLUID_OK &&
           fs.fluid_settings_setstr(settings, "audio.file.type", "wav") == FLUID_OK &&
           fs.fluid_settings_setint(settings, "synth.lock-memory", 0) == FLUID_OK;
  }

 private:
  std::string path_;
};

// The tune rendered into a WAV file block by block, as fast as the synthesizer goes, with
// the player timed by the samples made. Calls FluidSynth directly (tests link it).
class FastWavOutput : public audio::SoundOutput {
 public:
  explicit FastWavOutput(std::string path) : path_(std::move(path)) {}
  bool Configure(const audio::FluidSynthLibrary&, fluid_settings_t* settings) const override {
    return fluid_settings_setstr(settings, "audio.file.name", path_.c_str()) == FLUID_OK &&
           fluid_settings_setstr(settings, "audio.file.type", "wav") == FLUID_OK &&
           fluid_settings_setstr(settings, "player.timing-source", "sample") == FLUID_OK &&
           fluid_settings_setint(settings, "synth.lock-memory", 0) == FLUID_OK;
  }
  audio::PlaybackOutcome Play(audio::PlayerRun& run) const override {
    fluid_file_renderer_t* renderer = new_fluid_file_renderer(run.synth);
    if (renderer == nullptr) return audio::PlaybackOutcome::kNoAudioOutput;
    double sampleRate = 44100.0;
    int blockFrames = 64;
    fluid_settings_getnum(run.settings, "synth.sample-rate", &sampleRate);
    fluid_settings_getint(run.settings, "audio.period-size", &blockFrames);
    audio::PlaybackOutcome outcome = audio::PlaybackOutcome::kSetupFailed;
    if (fluid_player_play(run.player) == FLUID_OK) {
      for (std::int64_t blocks = 0;; ++blocks) {
        outcome = run.Check(static_cast<double>(blocks) * blockFrames / sampleRate);
        if (outcome != audio::PlaybackOutcome::kRunning) break;
        if (fluid_file_renderer_process_block(renderer) != FLUID_OK) {
          outcome = audio::PlaybackOutcome::kNoAudioOutput;
          break;
        }
      }
    }
    fluid_player_stop(run.player);
    delete_fluid_file_renderer(renderer);
    return outcome;
  }

 private:
  std::string path_;
};

// Options for a sequencer that writes its sound to a WAV file: as fast as it can, or at
// playback speed.
inline audio::SequencerOptions FastWav(const std::filesystem::path& path) {
  audio::SequencerOptions options;
  options.output = std::make_shared<FastWavOutput>(path.string());
  return options;
}

inline audio::SequencerOptions RealTimeWav(const std::filesystem::path& path) {
  audio::SequencerOptions options;
  options.output = std::make_shared<RealTimeWavOutput>(path.string());
  return options;
}

}  // namespace audiotest
