#pragma once
// Plays one MIDI tune through FluidSynth on a background worker thread.
//
// The constructor only stores the (already checked) file bytes. Play() starts a worker
// that waits for the loading gate (LoadingGate.h), loads the FluidSynth library on first
// use, builds the whole chain (settings, synthesizer, SoundFont, player), plays the tune
// once from its beginning on the options' sound output (the audio device unless told
// otherwise) and tears everything down when it ends. Stop() asks the worker to cancel
// and waits only briefly for it: a worker busy loading a SoundFont or opening an audio
// device finishes its teardown on its own, touching nothing but the state it shares with
// this object. No FluidSynth object is ever used by two threads.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/FluidSynthLibrary.h"

namespace audio {

namespace detail {
struct SequencerJob;
}

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// What the most recent worker did, as far as it got.
enum class PlaybackOutcome {
  kNotStarted,     // Play() was never called
  kRunning,        // the worker has not finished yet
  kPlayedToEnd,    // the player reached the end of the tune
  kCancelled,      // Stop() (or a new Play()) ended it early
  kTimedOut,       // the player never reported its end; given up after a safety margin
  kNoSoundFont,    // the SoundFont could not be loaded
  kNoAudioOutput,  // the audio driver or WAV writer could not be created
  kSetupFailed,    // FluidSynth refused settings, synthesizer, player or tune
  kNoSynthesizer,  // the FluidSynth library could not be loaded
};

// A tune being played: what a sound output needs to drive the player to its end.
class PlayerRun {
 public:
  PlayerRun(const FluidSynthLibrary& library, fluid_settings_t* settingsOf, fluid_synth_t* synthOf,
            fluid_player_t* playerOf, detail::SequencerJob& job);

  const FluidSynthLibrary& fs;
  fluid_settings_t* settings;
  fluid_synth_t* synth;
  fluid_player_t* player;  // loaded with the tune, not yet started

  // Where playback stands once `seconds` of sound have been made: kRunning while it goes
  // on; kCancelled, kPlayedToEnd or kTimedOut once it is over. A second after the tune's
  // last event, whatever still sounds is released (a note the file never switches off
  // would keep the player going for ever); ten seconds after it, the run is given up.
  PlaybackOutcome Check(double seconds);

  // Waits up to `timeout`, or until the run is cancelled.
  void Wait(std::chrono::milliseconds timeout);

 private:
  detail::SequencerJob& job_;
  bool released_ = false;
};

// Where the synthesizer's sound goes, and what drives the player through the tune.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Adds the output's settings before the synthesizer is made; false if one is refused.
  virtual bool Configure(const FluidSynthLibrary& fs, fluid_settings_t* settings) const = 0;
  // Starts the run's player on this output and drives it until the run is over (see
  // PlayerRun::Check), then stops the player and closes the output. Returns how it ended,
  // or kNoAudioOutput / kSetupFailed when the output or the player would not start.
  virtual PlaybackOutcome Play(PlayerRun& run) const = 0;
};

// The sound device, through FluidSynth's default audio driver, in real time. No device
// means no sound.
class AudioDeviceOutput : public SoundOutput {
 public:
  bool Configure(const FluidSynthLibrary& fs, fluid_settings_t* settings) const override;
  PlaybackOutcome Play(PlayerRun& run) const override;
};

struct SequencerOptions {
  std::string soundFont = kDefaultSoundFont;
  std::shared_ptr<const SoundOutput> output = std::make_shared<AudioDeviceOutput>();
  // How long Stop() waits for the worker to finish its teardown before returning.
  std::chrono::milliseconds stopWait{250};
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
