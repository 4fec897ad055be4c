#pragma once
// Plays one MIDI tune through FluidSynth on a background worker thread.
//
// The constructor only stores the (already checked) file bytes. play() starts a worker
// that waits for the loading gate (LoadingGate.h), loads the FluidSynth library on first
// use, builds the whole chain (settings, synthesizer, SoundFont, player, output), plays
// the tune once from its beginning and tears everything down when it ends. stop() asks
// the worker to cancel and waits only briefly for it: a worker busy loading a SoundFont
// or opening an audio device finishes its teardown on its own, touching nothing but the
// state it shares with this object. No FluidSynth object is ever used by two threads.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

namespace detail {
struct SequencerJob;
}

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

enum class SequencerOutput {
  kAudioDevice,      // FluidSynth's default audio driver; no device means no sound
  kWavFileRealTime,  // FluidSynth's file driver: a WAV written at playback speed
  kWavFileFast,      // the file renderer: a WAV written as fast as the synthesizer can
};

struct SequencerOptions {
  std::string soundFont = kDefaultSoundFont;
  SequencerOutput output = SequencerOutput::kAudioDevice;
  std::string wavPath;  // for the two WAV outputs
  // How long stop() waits for the worker to finish its teardown before returning.
  std::chrono::milliseconds stopWait{250};
};

// What the most recent worker did, as far as it got.
enum class PlaybackOutcome {
  kNotStarted,     // play() was never called
  kRunning,        // the worker has not finished yet
  kPlayedToEnd,    // the player reached the end of the tune
  kCancelled,      // stop() (or a new play()) ended it early
  kTimedOut,       // the player never reported its end; given up after a safety margin
  kNoSoundFont,    // the SoundFont could not be loaded
  kNoAudioOutput,  // the audio driver or WAV writer could not be created
  kSetupFailed,    // FluidSynth refused settings, synthesizer, player or tune
  kNoSynthesizer,  // the FluidSynth library could not be loaded
};

class Sequencer {
 public:
  // `tuneSeconds` is the tune's length from the file check; it bounds how long a worker
  // waits for the player to report its end.
  Sequencer(std::vector<std::uint8_t> midiBytes, double tuneSeconds, SequencerOptions options = {});
  ~Sequencer();
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  // Starts the tune from its beginning on a new worker, stopping any earlier one first.
  // Returns at once; false only if no thread could be started.
  bool Play();

  // Stops the sound: cancels the worker and waits up to options.stopWait for it.
  void Stop();

  // Asks the worker to stop without waiting for it.
  void RequestStop();

  // Waits until the current worker has finished; true if it has (or none was started).
  bool WaitUntilFinished(std::chrono::milliseconds timeout);

  PlaybackOutcome Outcome() const;

  // Workers of all sequencers still running, including ones left to finish on their own.
  static int RunningWorkers();

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> midi_;
  double tuneSeconds_;
  SequencerOptions options_;
  std::shared_ptr<detail::SequencerJob> job_;
};

}  // namespace audio
