#include "player/Sequencer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "audio/MediaSearch.h"
#include "player/KeptSoundFont.h"
#include "player/PlayerFeed.h"

namespace player {

const char* const kDefaultSoundFont = VARLO_GM_SOUNDFONT;

namespace detail {

// Everything a worker shares with the Sequencer that started it. The worker owns the
// FluidSynth objects alone; the Sequencer only sets `cancel` and waits for `finished`.
struct SequencerJob {
  std::shared_ptr<const std::vector<std::uint8_t>> midi;
  audio::MidiFileInfo info;
  SequencerOptions options;

  std::atomic<bool> cancel{false};  // also read without the lock by the render loop
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;

  void RequestCancel() {
    {
      const std::lock_guard lock(mutex);
      cancel = true;
    }
    changed.notify_all();
  }
};

}  // namespace detail

namespace {

using detail::SequencerJob;

// Whether the process may still map `bytes` more of address space right now: under a limit
// on its address space (`ulimit -v`) a library that does not check its allocations crashes
// when one fails, as the synthesizer's SoundFont loader does, so the worker asks first.
bool AddressSpaceAvailable(std::size_t bytes) {
  if (bytes == 0) return true;
  // A mapping no page of which may be touched: it takes no memory, but counts against the
  // address space limit like any other, so it is refused exactly when the limit would be
  // passed.
  void* probe = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, bytes);
  return true;
}

// The loading gate (HoldBackgroundLoading).
std::mutex gMutex;
std::condition_variable gOpened;
bool gHeld = false;

// How often a waiting worker looks at its cancel flag, which is signalled elsewhere.
constexpr std::chrono::milliseconds kCancelPoll{10};

// The player needs a moment after the last note (it waits for silence and then two
// seconds more); past this margin a tune that still has not ended is given up.
constexpr double kEndMarginSeconds = 10.0;

// The player only reports its end once every voice is silent, so a note the file never
// switches off would keep it playing for ever: this long after the last event, whatever
// still sounds is released.
constexpr double kReleaseAfterEndSeconds = 1.0;

// Address space loading the synthesizer takes besides the SoundFont's instruments and the
// tune: its library and those it loads, the synthesizer's voices and effects and a margin
// (48 MiB); and room for a fresh heap of the C library's allocator for the worker, reserved
// at twice a heap's size for its alignment. Without that room the allocator gives each
// small block a page of address space of its own, and the SoundFont loader's many blocks
// soon find none left: the loader does not check them, and the program crashes.
constexpr std::size_t kSynthesizerBytes = std::size_t{48 + 128} << 20;

// How a run ended, and why in words.
struct RunEnd {
  PlaybackOutcome outcome;
  std::string why;
};

// The reason for the outcomes that need no details.
std::string Why(PlaybackOutcome outcome) {
  switch (outcome) {
    case PlaybackOutcome::kPlayedToEnd:
      return "tune ended: played to its end";
    case PlaybackOutcome::kCancelled:
      return "tune stopped";
    case PlaybackOutcome::kTimedOut:
      return "tune given up: the synthesizer did not report its end";
    case PlaybackOutcome::kNoAudioOutput:
      return "no sound output: the synthesizer could open neither a sound server nor a sound device";
    default:
      return "no music: the synthesizer could not be set up";
  }
}

RunEnd Ended(PlaybackOutcome outcome) { return {outcome, Why(outcome)}; }

std::size_t FileSize(const std::string& path) {
  struct stat info = {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size)
                                                                   : 0;
}

// The chain of FluidSynth objects, torn down in the one safe order: the player is
// stopped (and the output closed, by the output) before the player, the clock, the
// synthesizer and the settings are deleted, and the feed the player sends its events
// through and the SoundFont the synthesizer reads go last.
struct FluidChain {
  const FluidSynthLibrary& fs;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  fluid_sequencer_t* clock = nullptr;
  std::optional<KeptSoundFont> soundFont;
  std::optional<PlayerFeed> feed;

  explicit FluidChain(const FluidSynthLibrary& library) : fs(library) {}
  FluidChain(const FluidChain&) = delete;
  FluidChain& operator=(const FluidChain&) = delete;
  ~FluidChain() {
    if (player) fs.fluid_player_stop(player);
    if (player) fs.delete_fluid_player(player);
    if (clock) fs.delete_fluid_sequencer(clock);
    if (synth) fs.delete_fluid_synth(synth);
    if (settings) fs.delete_fluid_settings(settings);
  }
};

// The program's own settings, whatever the output.
bool ConfigureSynthesizer(const FluidSynthLibrary& fs, fluid_settings_t* settings) {
  bool ok = true;
  // Only the samples of the instruments the tune selects are read, not the whole
  // SoundFont's (from the file kept open for the run, KeptSoundFont.h), and the
  // synthesizer keeps 32 voices, twice what the tune ever sounds at once: both keep memory
  // and loading time down.
  ok &= fs.fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1) == FLUID_OK;
  ok &= fs.fluid_settings_setint(settings, "synth.polyphony", 32) == FLUID_OK;
  // The player moves through the tune as the synthesizer makes sound, not by the wall
  // clock: when the process is stopped or its sound output suspended, the tune waits, and
  // goes on from there.
  ok &= fs.fluid_settings_setstr(settings, "player.timing-source", "sample") == FLUID_OK;
  return ok;
}

RunEnd PlayJob(SequencerJob& job) {
  if (!WaitForLoadingGate(job.cancel)) return Ended(PlaybackOutcome::kCancelled);
  // Loading the synthesizer with too little memory left would crash the program: the
  // SoundFont's instruments and samples take about its size, the tune what the check
  // counted and the player's copy of the file.
  const std::size_t needed =
      kSynthesizerBytes + FileSize(job.options.soundFont) + job.info.playingBytes + job.midi->size();
  if (!AddressSpaceAvailable(needed)) {
    return {PlaybackOutcome::kNotEnoughMemory, "not enough memory for the synthesizer: it needs " +
                                                   std::to_string(needed >> 20) +
                                                   " MiB more than the process may still map"};
  }
  const FluidSynthLibrary* library = LoadFluidSynth();
  if (library == nullptr) {
    return {PlaybackOutcome::kNoSynthesizer,
            "no synthesizer library: " VARLO_FLUIDSYNTH_SONAME " cannot be loaded"};
  }
  const FluidSynthLibrary& fs = *library;
  const SoundOutput& output = *job.options.output;
  FluidChain chain(fs);
  chain.settings = fs.new_fluid_settings();
  if (!chain.settings || !ConfigureSynthesizer(fs, chain.settings) || !output.Configure(fs, chain.settings)) {
    return Ended(PlaybackOutcome::kSetupFailed);
  }
  chain.synth = fs.new_fluid_synth(chain.settings);
  if (!chain.synth) return Ended(PlaybackOutcome::kSetupFailed);
  // A sequencer timed by the synthesizer's output rather than the system's timer: its time
  // is the sound made so far.
  chain.clock = fs.new_fluid_sequencer2(0);
  if (!chain.clock || fs.fluid_sequencer_register_fluidsynth(chain.clock, chain.synth) == FLUID_FAILED) {
    return Ended(PlaybackOutcome::kSetupFailed);
  }
  if (job.cancel) return Ended(PlaybackOutcome::kCancelled);

  // The synthesizer reads the SoundFont through one descriptor held for the whole run, so
  // that loading an instrument's samples later never needs another.
  chain.soundFont.emplace(job.options.soundFont);
  if (!chain.soundFont->Problem().empty()) {
    return {PlaybackOutcome::kNoSoundFont,
            "no SoundFont: " + job.options.soundFont + " cannot be opened: " + chain.soundFont->Problem()};
  }
  if (!AddKeptSoundFontLoader(fs, chain.settings, chain.synth)) return Ended(PlaybackOutcome::kSetupFailed);
  // The slow step, the longer the larger the SoundFont.
  if (fs.fluid_synth_sfload(chain.synth, chain.soundFont->Name().c_str(), 1) == FLUID_FAILED) {
    return {PlaybackOutcome::kNoSoundFont, "no SoundFont: " + job.options.soundFont + " cannot be loaded"};
  }
  if (job.cancel) return Ended(PlaybackOutcome::kCancelled);

  chain.player = fs.new_fluid_player(chain.synth);
  if (!chain.player) return Ended(PlaybackOutcome::kSetupFailed);
  chain.feed.emplace(fs, chain.synth);
  chain.feed->Attach(chain.player);
  if (fs.fluid_player_add_mem(chain.player, job.midi->data(), job.midi->size()) != FLUID_OK) {
    return Ended(PlaybackOutcome::kSetupFailed);
  }
  PlayerRun run(fs, chain.settings, chain.synth, chain.player, chain.clock, job);
  const PlaybackOutcome outcome = output.Play(run);
  return Ended(outcome);
}

void RunJob(const std::shared_ptr<SequencerJob>& job) {
  std::optional<RunEnd> end;
  try {
    // The chain is torn down before this returns.
    end = PlayJob(*job);
  } catch (...) {  // NOLINT(bugprone-empty-catch): silent on purpose
    // Nothing in the chain throws; a failed allocation just means no music.
  }
  // The player keeps every event of the tune as a small block of its own (millions for a
  // dense tune), allocated in whichever thread's malloc arena parsed the file. Freed, such
  // blocks stay cached in the allocator and the process would keep them resident for the
  // rest of the session: every arena's free pages go back to the system now.
  malloc_trim(0);
  {
    const std::lock_guard lock(job->mutex);
    job->finished = true;
  }
  job->changed.notify_all();
  try {
    if (!end) end = Ended(PlaybackOutcome::kSetupFailed);
    if (job->options.ended) job->options.ended(end->outcome, end->why);
  } catch (...) {  // NOLINT(bugprone-empty-catch): silent on purpose
    // Short of memory even for the report: nothing is said.
  }
}

}  // namespace

PlayerRun::PlayerRun(const FluidSynthLibrary& library, fluid_settings_t* settingsOf, fluid_synth_t* synthOf,
                     fluid_player_t* playerOf, fluid_sequencer_t* clockOf, detail::SequencerJob& job)
    : fs(library), settings(settingsOf), synth(synthOf), player(playerOf), clock_(clockOf), job_(job) {}

PlaybackOutcome PlayerRun::Check() {
  const unsigned int now = fs.fluid_sequencer_get_tick(clock_);
  if (!started_) {
    started_ = true;
    startTick_ = now;
    audio::Diagnose("tune started");
  }
  if (job_.cancel) return PlaybackOutcome::kCancelled;
  if (fs.fluid_player_get_status(player) != FLUID_PLAYER_PLAYING) return PlaybackOutcome::kPlayedToEnd;
  const double seconds = (now - startTick_) / 1000.0;
  if (seconds >= job_.info.seconds + kEndMarginSeconds) return PlaybackOutcome::kTimedOut;
  if (!released_ && seconds >= job_.info.seconds + kReleaseAfterEndSeconds) {
    fs.fluid_synth_all_notes_off(synth, -1);
    released_ = true;
  }
  return PlaybackOutcome::kRunning;
}

void PlayerRun::Wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(job_.mutex);
  job_.changed.wait_for(lock, timeout, [this] { return job_.cancel.load(); });
}

bool AudioDeviceOutput::Configure(const FluidSynthLibrary& fs, fluid_settings_t* settings) const {
  // FluidSynth's own default driver, with a buffer of 8 periods of 1024 frames (186 ms at
  // 44.1 kHz): background music needs no low latency, and a busy machine underruns far
  // less with it. Stopping drops whatever is buffered.
  // An ordinary thread renders the sound: with that much buffered it needs no real-time
  // priority, and FluidSynth's default (FIFO 60, granted to a privileged user) lets it
  // preempt the window's loop whenever it wakes. A build without the setting plays anyway.
  fs.fluid_settings_setint(settings, "audio.realtime-prio", 0);
  return fs.fluid_settings_setint(settings, "audio.period-size", 1024) == FLUID_OK &&
         fs.fluid_settings_setint(settings, "audio.periods", 8) == FLUID_OK;
}

PlaybackOutcome AudioDeviceOutput::Play(PlayerRun& run) const {
  // Opening a device can take a while, or fail when there is none.
  fluid_audio_driver_t* driver = run.fs.new_fluid_audio_driver(run.settings, run.synth);
  if (driver == nullptr) return PlaybackOutcome::kNoAudioOutput;
  PlaybackOutcome outcome = PlaybackOutcome::kSetupFailed;
  if (run.fs.fluid_player_play(run.player) == FLUID_OK) {
    while ((outcome = run.Check()) == PlaybackOutcome::kRunning) run.Wait(std::chrono::milliseconds(50));
  }
  // The player stops before its output goes.
  run.fs.fluid_player_stop(run.player);
  run.fs.delete_fluid_audio_driver(driver);
  return outcome;
}

void HoldBackgroundLoading() {
  const std::lock_guard lock(gMutex);
  gHeld = true;
}

void ReleaseBackgroundLoading() {
  {
    const std::lock_guard lock(gMutex);
    gHeld = false;
  }
  gOpened.notify_all();
}

bool WaitForLoadingGate(const std::atomic<bool>& cancel) {
  const auto deadline = std::chrono::steady_clock::now() + kLoadingHoldLimit;
  std::unique_lock lock(gMutex);
  while (gHeld && !cancel) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    gOpened.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kCancelPoll, deadline - now));
  }
  return !cancel;
}

Sequencer::Sequencer(std::vector<std::uint8_t> midiBytes, const audio::MidiFileInfo& info,
                     SequencerOptions options)
    : midi_(std::make_shared<const std::vector<std::uint8_t>>(std::move(midiBytes))),
      info_(info),
      options_(std::move(options)) {}

Sequencer::~Sequencer() { Finish(); }

bool Sequencer::Play() {
  Finish();
  auto job = std::make_shared<SequencerJob>();
  job->midi = midi_;
  job->info = info_;
  job->options = options_;
  try {
    std::thread(RunJob, job).detach();
  } catch (const std::system_error&) {
    return false;
  }
  job_ = std::move(job);
  return true;
}

void Sequencer::Finish() {
  if (!job_) return;
  job_->RequestCancel();
  // A worker still busy after this wait keeps its own reference and finishes alone.
  std::unique_lock lock(job_->mutex);
  job_->changed.wait_for(lock, options_.stopWait, [this] { return job_->finished; });
}

std::string TuneSoundFont() {
  for (const std::filesystem::path& dir : audio::BareNameSearchDirs()) {
    struct stat info = {};
    const std::filesystem::path candidate = dir / "tune.sf2";
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return candidate.string();
  }
  return kDefaultSoundFont;
}

audio::TunePlayerFactory SequencerPlayers(SequencerOptions options) {
  return
      [options = std::move(options)](std::vector<std::uint8_t> tune,
                                     const audio::MidiFileInfo& info) -> std::unique_ptr<audio::TunePlayer> {
        return std::make_unique<Sequencer>(std::move(tune), info, options);
      };
}

}  // namespace player
