#pragma once
// Helpers for the tests of the desktop player: sound outputs that write WAV files, a WAV
// reader, and a record of how the sequencers' runs ended. The MIDI files come from
// MidiFiles.h.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "player/Sequencer.h"
#include "support/MidiFiles.h"

namespace player {

// Lets test failures name the outcome instead of dumping its bytes.
inline void PrintTo(PlaybackOutcome outcome, std::ostream* out) {
  static const char* const kNames[] = {"Running",     "PlayedToEnd",   "Cancelled",
                                       "TimedOut",    "NoSoundFont",   "NoAudioOutput",
                                       "SetupFailed", "NoSynthesizer", "NotEnoughMemory"};
  *out << kNames[static_cast<int>(outcome)];
}

}  // namespace player

namespace audiotest {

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

// FluidSynth's file driver: the tune written to a WAV file at playback speed, driven as the
// sound device is.
class RealTimeWavOutput : public player::AudioDeviceOutput {
 public:
  explicit RealTimeWavOutput(std::string path) : path_(std::move(path)) {}
  bool Configure(const player::FluidSynthLibrary& fs, fluid_settings_t* settings) const override {
    return AudioDeviceOutput::Configure(fs, settings) &&
           fs.fluid_settings_setstr(settings, "audio.driver", "file") == FLUID_OK &&
           fs.fluid_settings_setstr(settings, "audio.file.name", path_.c_str()) == FLUID_OK &&
           fs.fluid_settings_setstr(settings, "audio.file.type", "wav") == FLUID_OK &&
           fs.fluid_settings_setint(settings, "synth.lock-memory", 0) == FLUID_OK;
  }

 private:
  std::string path_;
};

// The tune rendered into a WAV file block by block, as fast as the synthesizer goes (the
// player is timed by the sound made). Calls FluidSynth directly (tests link it).
class FastWavOutput : public player::SoundOutput {
 public:
  explicit FastWavOutput(std::string path) : path_(std::move(path)) {}
  bool Configure(const player::FluidSynthLibrary&, fluid_settings_t* settings) const override {
    return fluid_settings_setstr(settings, "audio.file.name", path_.c_str()) == FLUID_OK &&
           fluid_settings_setstr(settings, "audio.file.type", "wav") == FLUID_OK &&
           fluid_settings_setint(settings, "synth.lock-memory", 0) == FLUID_OK;
  }
  player::PlaybackOutcome Play(player::PlayerRun& run) const override {
    fluid_file_renderer_t* renderer = new_fluid_file_renderer(run.synth);
    if (renderer == nullptr) return player::PlaybackOutcome::kNoAudioOutput;
    player::PlaybackOutcome outcome = player::PlaybackOutcome::kSetupFailed;
    Starting();
    if (fluid_player_play(run.player) == FLUID_OK) {
      for (;;) {
        outcome = run.Check();
        if (outcome != player::PlaybackOutcome::kRunning) break;
        if (fluid_file_renderer_process_block(renderer) != FLUID_OK) {
          outcome = player::PlaybackOutcome::kNoAudioOutput;
          break;
        }
      }
    }
    fluid_player_stop(run.player);
    delete_fluid_file_renderer(renderer);
    return outcome;
  }

 protected:
  // Called with the output open, just before the tune starts: the synthesizer has loaded
  // the SoundFont by then, and reads an instrument's samples when the tune first selects it.
  virtual void Starting() const {}

 private:
  std::string path_;
};

// Options for a sequencer that writes its sound to a WAV file: as fast as it can, or at
// playback speed.
inline player::SequencerOptions FastWav(const std::filesystem::path& path) {
  player::SequencerOptions options;
  options.output = std::make_shared<FastWavOutput>(path.string());
  return options;
}

inline player::SequencerOptions RealTimeWav(const std::filesystem::path& path) {
  player::SequencerOptions options;
  options.output = std::make_shared<RealTimeWavOutput>(path.string());
  return options;
}

// How sequencer runs ended, as their workers report it, for a test to wait on. What it
// records outlives the log, since a worker left to finish on its own reports last.
class RunLog {
 public:
  // `options` with their runs reported here (and not in the diagnostics).
  player::SequencerOptions Options(player::SequencerOptions options) const {
    options.ended = [record = record_](player::PlaybackOutcome outcome, const std::string&) {
      {
        const std::lock_guard lock(record->mutex);
        record->ends.push_back(outcome);
      }
      record->changed.notify_all();
    };
    return options;
  }

  // Players as the program's (player::SequencerPlayers), with their runs reported here and
  // each run started counted.
  audio::TunePlayerFactory Players(player::SequencerOptions options = {}) const {
    return [record = record_, players = player::SequencerPlayers(Options(std::move(options)))](
               std::vector<std::uint8_t> tune,
               const audio::MidiFileInfo& info) -> std::unique_ptr<audio::TunePlayer> {
      return std::make_unique<Counted>(players(std::move(tune), info), record);
    };
  }

  // The next run's end not yet taken, waiting up to `timeout` for it.
  std::optional<player::PlaybackOutcome> NextEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(record_->mutex);
    if (!record_->changed.wait_for(lock, timeout, [this] { return record_->ends.size() > taken_; }))
      return std::nullopt;
    return record_->ends[taken_++];
  }

  // Waits until every run started through Players() has ended.
  bool WaitForAll(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(record_->mutex);
    return record_->changed.wait_for(lock, timeout,
                                     [this] { return record_->ends.size() >= record_->started; });
  }

 private:
  struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<player::PlaybackOutcome> ends;
    std::size_t started = 0;
  };
  // A player that counts the runs it starts.
  class Counted : public audio::TunePlayer {
   public:
    Counted(std::unique_ptr<audio::TunePlayer> player, std::shared_ptr<Record> record)
        : player_(std::move(player)), record_(std::move(record)) {}
    bool Play() override {
      const bool started = player_->Play();
      const std::lock_guard lock(record_->mutex);
      record_->started += started ? 1 : 0;
      return started;
    }

   private:
    std::unique_ptr<audio::TunePlayer> player_;
    std::shared_ptr<Record> record_;
  };

  std::shared_ptr<Record> record_ = std::make_shared<Record>();
  std::size_t taken_ = 0;
};

}  // namespace audiotest
