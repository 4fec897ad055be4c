#pragma once
// Plays one MIDI tune through FluidSynth on a background worker thread: the desktop
// program's tune player.
//
// The constructor only stores the (already checked) file bytes. Play() starts a worker
// that waits for the loading gate (below), makes sure the process has the memory
// the synthesizer needs, loads the FluidSynth library on first use, builds the whole chain
// (settings, synthesizer, SoundFont, player), plays the tune once from its beginning on
// the options' sound output (the audio device unless told otherwise), tears everything
// down when it ends and reports how the run ended. Destroying the sequencer asks the
// worker to cancel and waits briefly for it: a worker busy loading a SoundFont or
// opening an audio device finishes its teardown on its own, touching nothing but the state
// it shares with this object. No FluidSynth object is ever used by two threads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/Diagnostics.h"
#include "audio/MidiFile.h"
#include "audio/TunePlayer.h"
#include "player/FluidSynthLibrary.h"

namespace player {

namespace detail {
struct SequencerJob;
}

// Holds back the slow start of playback (loading the synthesizer library, its
// dependencies and the SoundFont) while the program's window is building its first
// frame. Done at the same moment, that work competes with the window for the processors
// and for the dynamic loader, and the window appears later; held back, the tune starts
// just after the window shows, which nobody hears.
//
// Open unless held. A worker never waits longer than kLoadingHoldLimit, so a window that
// is never painted (hidden, or shown on no screen) still gets its music.
inline constexpr std::chrono::milliseconds kLoadingHoldLimit{1000};

void HoldBackgroundLoading();
void ReleaseBackgroundLoading();

// Waits until the gate is open, `cancel` is set, or kLoadingHoldLimit has passed since
// the call. Returns false when cancelled.
bool WaitForLoadingGate(const std::atomic<bool>& cancel);

// The General MIDI SoundFont that tune.sf2 is cut from (Debian's timgm6mb-soundfont, 6 MB),
// whole. Not the system's default General MIDI SoundFont (default-GM.sf2): installing
// another set can make that one of 148 MB, and a tune that selects every instrument would
// then make the synthesizer hold over 120 MiB of samples, far beyond what a tune may take
// to play (audio/MidiFile.h); every instrument of this set takes under 6 MiB.
extern const char* const kDefaultSoundFont;

// The SoundFont the program plays its tune with: tune.sf2, cut by the build to the presets
// the tune selects (so the synthesizer builds only those), looked for as a bare name is
// (audio/MediaSearch.h: the working directory, beside the executable, the installed data
// folder), the first that is a regular file; the whole set it is cut from when there is
// none.
std::string TuneSoundFont();

// How a worker's run ended, or that it has not yet.
enum class PlaybackOutcome {
  kRunning,          // the run goes on
  kPlayedToEnd,      // the player reached the end of the tune
  kCancelled,        // destroying the sequencer (or a new Play()) ended it early
  kTimedOut,         // the player never reported its end; given up after a safety margin
  kNoSoundFont,      // the SoundFont could not be loaded
  kNoAudioOutput,    // the sound output could not be opened (no sound server or device)
  kSetupFailed,      // FluidSynth refused settings, synthesizer, player or tune
  kNoSynthesizer,    // the FluidSynth library could not be loaded
  kNotEnoughMemory,  // the process may not map the memory the synthesizer would need
};

// A tune being played: what a sound output needs to drive the player to its end.
class PlayerRun {
 public:
  PlayerRun(const FluidSynthLibrary& library, fluid_settings_t* settingsOf, fluid_synth_t* synthOf,
            fluid_player_t* playerOf, fluid_sequencer_t* clockOf, detail::SequencerJob& job);

  const FluidSynthLibrary& fs;
  fluid_settings_t* settings;
  fluid_synth_t* synth;
  fluid_player_t* player;  // loaded with the tune, not yet started

  // Where playback stands: kRunning while it goes on; kCancelled, kPlayedToEnd or kTimedOut
  // once it is over. The first check is the moment the tune starts. Times count the sound
  // the synthesizer has made, as the player's do, so a stopped process or a suspended sound
  // output delays them both alike. A second of sound after the tune's last event, whatever
  // still sounds is released (a note the file never switches off would keep the player
  // going for ever); ten seconds after it, the run is given up.
  PlaybackOutcome Check();

  // Waits up to `timeout`, or until the run is cancelled.
  void Wait(std::chrono::milliseconds timeout);

 private:
  fluid_sequencer_t* clock_;  // milliseconds of sound the synthesizer has made
  detail::SequencerJob& job_;
  bool started_ = false;
  unsigned int startTick_ = 0;  // the clock when the tune started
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

// Told, as a worker's last act, how its run ended and why in words (one line).
using RunEnded = std::function<void(PlaybackOutcome outcome, const std::string& why)>;

struct SequencerOptions {
  std::string soundFont = kDefaultSoundFont;
  std::shared_ptr<const SoundOutput> output = std::make_shared<AudioDeviceOutput>();
  // How long destroying the sequencer, or playing it again, waits for the worker to
  // finish its teardown.
  std::chrono::milliseconds stopWait{250};
  // The program says the reason in its diagnostics.
  RunEnded ended = [](PlaybackOutcome, const std::string& why) { audio::Diagnose(why); };
};

class Sequencer : public audio::TunePlayer {
 public:
  // `info` is what the file check found: the tune's length bounds how long a worker waits
  // for the player to report its end, and its cost is part of the memory it needs.
  Sequencer(std::vector<std::uint8_t> midiBytes, const audio::MidiFileInfo& info,
            SequencerOptions options = {});
  ~Sequencer() override;
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  // Starts the tune from its beginning on a new worker, stopping any earlier one first.
  // Returns at once; false only if no thread could be started.
  bool Play() override;

 private:
  // Stops the worker and waits up to options.stopWait for it to finish.
  void Finish();

  std::shared_ptr<const std::vector<std::uint8_t>> midi_;
  audio::MidiFileInfo info_;
  SequencerOptions options_;
  std::shared_ptr<detail::SequencerJob> job_;
};

// Players that play through FluidSynth with these options: the desktop program's.
audio::TunePlayerFactory SequencerPlayers(SequencerOptions options = {});

}  // namespace player
