// Playback through FluidSynth, observed in WAV files written by its file renderer and
// file driver (test outputs in place of the sound device) with the system's General MIDI
// SoundFont.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "audio/Mci.h"
#include "audio/MidiFile.h"
#include "player/Sequencer.h"
#include "support/AudioTestSupport.h"

namespace {

using player::PlaybackOutcome;
using player::Sequencer;
using player::SequencerOptions;
using namespace audiotest;
using namespace std::chrono_literals;

constexpr int kAudible = 200;  // a played piano note peaks several times higher (full scale is 32767)
constexpr int kSilent = 8;     // dither-level noise at most

audio::MidiFileInfo Checked(const Bytes& midi) {
  const auto check = audio::CheckMidiFile(midi);
  EXPECT_TRUE(check.ok) << check.problem;
  return check.info;
}

// Waits up to `timeout` until the file driver has written `seconds` of sound to the WAV
// file at `path`; returns whether it has. (The WAV header gets its sizes only when the file
// is closed, so this watches the file's size.)
bool WaitForSound(const std::filesystem::path& path, double seconds, std::chrono::milliseconds timeout) {
  const auto bytes = static_cast<std::uintmax_t>(44 + 44100 * 4 * seconds);  // 16-bit stereo
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(path, missing);
    if (!missing && size >= bytes) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

TEST(Sequencer, PlaysATuneOnceFromTheStartAndThenStops) {
  const TempDir dir;
  // Four half-second notes, two seconds in all.
  RunLog runs;
  const Bytes tune = MelodyFile({60, 64, 67, 72});
  Sequencer sequencer(tune, Checked(tune), runs.Options(FastWav(dir / "out.wav")));
  for (int round = 1; round <= 2; ++round) {  // a second play starts again from the top
    std::filesystem::remove(dir / "out.wav");
    ASSERT_TRUE(sequencer.Play());
    EXPECT_EQ(runs.NextEnd(30s), PlaybackOutcome::kPlayedToEnd) << "round " << round;

    const Wav wav = ReadWav(dir / "out.wav");
    ASSERT_TRUE(wav.valid) << "round " << round;
    for (double note = 0.0; note < 2.0; note += 0.5) {
      EXPECT_GT(wav.Peak(note + 0.05, note + 0.45), kAudible) << "note at " << note << " s, round " << round;
    }
    // The player lets the last note ring out and then stops: once, with no repeat.
    EXPECT_GT(wav.Seconds(), 2.0);
    EXPECT_LT(wav.Seconds(), 8.0);
    EXPECT_LE(wav.Peak(wav.Seconds() - 1.0, wav.Seconds()), kSilent) << "round " << round;
  }
}

TEST(Sequencer, ANoteNeverSwitchedOffFallsSilentSoonAfterTheEnd) {
  const TempDir dir;
  // An organ (program 17) holds its note for as long as it is on: here, for ever.
  const Bytes events{0x00, 0xC0, 16, 0x00, 0x90, 60, 100, 0x83, 0x60, 0xFF, 0x2F, 0x00};
  Bytes midi = Header(0, 1, 480);
  const Bytes chunk = TrackChunk(events);
  midi.insert(midi.end(), chunk.begin(), chunk.end());
  RunLog runs;
  Sequencer sequencer(midi, Checked(midi), runs.Options(FastWav(dir / "out.wav")));
  ASSERT_TRUE(sequencer.Play());
  EXPECT_EQ(runs.NextEnd(30s), PlaybackOutcome::kPlayedToEnd);
  const Wav wav = ReadWav(dir / "out.wav");
  ASSERT_TRUE(wav.valid);
  EXPECT_GT(wav.Peak(0.1, 0.5), kAudible);
  EXPECT_LT(wav.Seconds(), 6.0);
  EXPECT_LE(wav.Peak(wav.Seconds() - 1.0, wav.Seconds()), kSilent);
}

TEST(Sequencer, CloseDuringPlaybackStopsTheSound) {
  const TempDir dir;
  const std::filesystem::path wavPath = dir / "out.wav";
  WriteFile(dir / "long.mid", MelodyFile(std::vector<int>(20, 67)));  // ten seconds of notes
  RunLog runs;
  audio::MediaControl tunes(runs.Players(RealTimeWav(wavPath)));
  const std::string file = (dir / "long.mid").string();
  ASSERT_EQ(tunes.Send("open " + file + " type sequencer alias tune"), audio::MciError::kNone);
  ASSERT_EQ(tunes.Send("play tune"), audio::MciError::kNone);

  // Half a second of sound, then close.
  WaitForSound(wavPath, 0.5, 10s);
  ASSERT_EQ(tunes.Send("close tune"), audio::MciError::kNone);
  EXPECT_EQ(runs.NextEnd(10s), PlaybackOutcome::kCancelled);

  const Wav wav = ReadWav(wavPath);
  ASSERT_TRUE(wav.valid);
  EXPECT_GT(wav.Peak(0.0, wav.Seconds()), kAudible);
  EXPECT_LT(wav.Seconds(), 5.0) << "playback went on after close";
}

// The tune's time and the end-of-tune safeguard both count the sound made, not the wall
// clock: a process stopped for longer than the tune and the safeguard's ten seconds of
// margin goes on with its tune where it stopped and plays it to its end.
TEST(Sequencer, AProcessStoppedForLongerThanTheTuneStillPlaysItToTheEnd) {
  const TempDir dir;
  const std::filesystem::path wavPath = dir / "out.wav";
  const Bytes tune = MelodyFile({60, 64, 67, 72});  // four half-second notes
  const audio::MidiFileInfo info = Checked(tune);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Plays the tune and writes how the run ended into the pipe.
    ::close(report[0]);
    int outcome = -1;
    {
      RunLog runs;
      Sequencer sequencer(tune, info, runs.Options(RealTimeWav(wavPath)));
      if (sequencer.Play())
        outcome = static_cast<int>(runs.NextEnd(120s).value_or(PlaybackOutcome::kRunning));
    }
    const bool written = ::write(report[1], &outcome, sizeof outcome) == sizeof outcome;
    std::_Exit(written ? 0 : 1);
  }
  ::close(report[1]);
  // A quarter of a second of sound, then the stop.
  ASSERT_TRUE(WaitForSound(wavPath, 0.25, 30s)) << "the tune never started";
  ASSERT_EQ(::kill(child, SIGSTOP), 0);
  std::this_thread::sleep_for(std::chrono::duration<double>(info.seconds + 11.0));  // the stop itself
  ASSERT_EQ(::kill(child, SIGCONT), 0);

  pollfd ended{report[0], POLLIN, 0};
  ASSERT_EQ(::poll(&ended, 1, 60000), 1) << "the run never ended";
  int outcome = -1;
  ASSERT_EQ(::read(report[0], &outcome, sizeof outcome), static_cast<ssize_t>(sizeof outcome));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(outcome, static_cast<int>(PlaybackOutcome::kPlayedToEnd));
  // Every note, in its place: the stop left no gap and skipped nothing.
  const Wav wav = ReadWav(wavPath);
  ASSERT_TRUE(wav.valid);
  for (double note = 0.0; note < 2.0; note += 0.5) {
    EXPECT_GT(wav.Peak(note + 0.05, note + 0.45), kAudible) << "note at " << note << " s";
  }
}

TEST(Sequencer, AMissingOrBrokenSoundFontMeansSilenceWithoutAWord) {
  const TempDir dir;
  WriteFile(dir / "garbage.sf2", Bytes(4096, 0x5A));
  WriteFile(dir / "empty.sf2", {});
  std::filesystem::create_directory(dir / "folder.sf2");
  Bytes truncated = ReadFile(player::kDefaultSoundFont);
  ASSERT_GT(truncated.size(), 100000u) << "the General MIDI SoundFont is missing";
  truncated.resize(100000);
  WriteFile(dir / "truncated.sf2", truncated);
  Bytes scrambled{'R', 'I', 'F', 'F', 0x04, 0x10, 0, 0, 's', 'f', 'b', 'k'};  // right size, junk inside
  for (int i = 0; i < 4096; ++i) scrambled.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  WriteFile(dir / "scrambled.sf2", scrambled);

  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const Bytes tune = MelodyFile({60});
  for (const char* name :
       {"missing.sf2", "garbage.sf2", "empty.sf2", "folder.sf2", "truncated.sf2", "scrambled.sf2"}) {
    RunLog runs;
    SequencerOptions options = FastWav(dir / "out.wav");
    options.soundFont = (dir / name).string();
    Sequencer sequencer(tune, Checked(tune), runs.Options(options));
    ASSERT_TRUE(sequencer.Play());
    EXPECT_EQ(runs.NextEnd(10s), PlaybackOutcome::kNoSoundFont) << name;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav")) << name;
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The tune rendered as FastWavOutput does, after a mishap that befalls the SoundFont once
// the synthesizer has loaded it.
class MishapOutput : public FastWavOutput {
 public:
  MishapOutput(const std::filesystem::path& path, std::function<void()> mishap)
      : FastWavOutput(path.string()), mishap_(std::move(mishap)) {}

 protected:
  void Starting() const override { mishap_(); }

 private:
  std::function<void()> mishap_;
};

// Once Take() is called and until it is destroyed, the process can open no file: its limit
// on open files is lowered and every descriptor left under it taken.
class NoDescriptorLeft {
 public:
  NoDescriptorLeft() = default;
  NoDescriptorLeft(const NoDescriptorLeft&) = delete;
  NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;
  ~NoDescriptorLeft() {
    for (const int fd : taken_) ::close(fd);
    if (lowered_) ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  void Take() {
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved_), 0);
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);  // a few hundred descriptors to take, not millions
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    lowered_ = true;
    for (int fd = 0; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
  }

 private:
  rlimit saved_{};
  bool lowered_ = false;
  std::vector<int> taken_;
};

TEST(Sequencer, TheSoundFontMayGoAwayWhileTheTunePlays) {
  TempDir dir;
  const std::filesystem::path font = dir / "font.sf2";
  // Four instruments that loading the SoundFont does not select (guitar, violin, flute,
  // organ), a note each, half a second apart: the synthesizer reads each one's samples from
  // the SoundFont when its note comes.
  const int programs[] = {24, 40, 73, 16};
  Bytes events;
  for (const int program : programs) {
    events.insert(events.end(), {0x00, 0xC0, static_cast<std::uint8_t>(program), 0x00, 0x90, 67, 100, 0x83,
                                 0x60, 0x80, 67, 0x40});
  }
  events.insert(events.end(), kEndOfTrack.begin(), kEndOfTrack.end());
  Bytes tune = Header(0, 1, 480);
  const Bytes chunk = TrackChunk(events);
  tune.insert(tune.end(), chunk.begin(), chunk.end());

  // The file as loaded stays readable, whatever becomes of its name; a file cut short
  // where it lies has lost the samples, which are then not heard.
  struct Case {
    const char* what;
    std::function<void(NoDescriptorLeft&)> mishap;
    bool heard;
  };
  const Case cases[] = {
      {"no descriptor left", [](NoDescriptorLeft& starved) { starved.Take(); }, true},
      {"removed", [&](NoDescriptorLeft&) { std::filesystem::remove(font); }, true},
      {"replaced",
       [&](NoDescriptorLeft&) {
         WriteFile(dir / "new.sf2", Bytes(4096, 0x5A));
         std::filesystem::rename(dir / "new.sf2", font);
       },
       true},
      {"cut short", [&](NoDescriptorLeft&) { std::filesystem::resize_file(font, 100000); }, false},
  };
  for (const Case& c : cases) {
    std::filesystem::copy_file(player::kDefaultSoundFont, font,
                               std::filesystem::copy_options::overwrite_existing);
    {
      NoDescriptorLeft starved;
      RunLog runs;
      SequencerOptions options;
      options.output = std::make_shared<MishapOutput>(dir / "out.wav", [&] { c.mishap(starved); });
      options.soundFont = font.string();
      Sequencer sequencer(tune, Checked(tune), runs.Options(options));
      ASSERT_TRUE(sequencer.Play()) << c.what;
      EXPECT_EQ(runs.NextEnd(30s), PlaybackOutcome::kPlayedToEnd) << c.what;
    }
    const Wav wav = ReadWav(dir / "out.wav");
    ASSERT_TRUE(wav.valid) << c.what;
    for (std::size_t i = 0; i < std::size(programs); ++i) {
      const double note = 0.5 * static_cast<double>(i);
      const int peak = wav.Peak(note + 0.05, note + 0.45);
      if (c.heard) {
        EXPECT_GT(peak, kAudible) << c.what << ", program " << programs[i];
      } else {
        EXPECT_LE(peak, kSilent) << c.what << ", program " << programs[i];
      }
    }
  }
}

TEST(Sequencer, DestroyedBeforeTheWorkerIsReadyItCancelsItQuietly) {
  const TempDir dir;
  RunLog runs;
  SequencerOptions options = RealTimeWav(dir / "out.wav");
  options.stopWait = 0ms;  // return at once, whatever the worker is doing
  const Bytes tune = MelodyFile({60, 62, 64});
  {
    Sequencer sequencer(tune, Checked(tune), runs.Options(options));
    ASSERT_TRUE(sequencer.Play());
  }
  EXPECT_EQ(runs.NextEnd(10s), PlaybackOutcome::kCancelled);
  const Wav wav = ReadWav(dir / "out.wav");
  EXPECT_LE(wav.Peak(0.0, wav.Seconds()), kSilent);
}

// Releases the loading gate however the test ends, so later tests are not held.
struct HeldLoading {
  HeldLoading() { player::HoldBackgroundLoading(); }
  ~HeldLoading() { player::ReleaseBackgroundLoading(); }
  HeldLoading(const HeldLoading&) = delete;
  HeldLoading& operator=(const HeldLoading&) = delete;
};

TEST(Sequencer, AHeldLoadingGateDelaysTheTuneUntilReleasedOrCancelled) {
  const TempDir dir;
  const Bytes tune = MelodyFile({60, 64});
  {
    // Released while the worker waits: the tune then plays as usual.
    const HeldLoading held;
    RunLog runs;
    Sequencer sequencer(tune, Checked(tune), runs.Options(FastWav(dir / "released.wav")));
    ASSERT_TRUE(sequencer.Play());
    EXPECT_EQ(runs.NextEnd(300ms), std::nullopt) << "the run goes on while held";
    EXPECT_FALSE(std::filesystem::exists(dir / "released.wav")) << "nothing is set up while held";
    player::ReleaseBackgroundLoading();
    EXPECT_EQ(runs.NextEnd(30s), PlaybackOutcome::kPlayedToEnd);
    EXPECT_GT(ReadWav(dir / "released.wav").Peak(0.05, 0.45), kAudible);
  }
  {
    // Destroyed while held: the worker ends at once, having set nothing up.
    const HeldLoading held;
    RunLog runs;
    {
      Sequencer sequencer(tune, Checked(tune), runs.Options(FastWav(dir / "stopped.wav")));
      ASSERT_TRUE(sequencer.Play());
    }
    EXPECT_EQ(runs.NextEnd(player::kLoadingHoldLimit / 2), PlaybackOutcome::kCancelled);
    EXPECT_FALSE(std::filesystem::exists(dir / "stopped.wav"));
  }
  {
    // Never released (a window that is never painted): the tune still comes, after the
    // hold limit.
    const HeldLoading held;
    RunLog runs;
    Sequencer sequencer(tune, Checked(tune), runs.Options(FastWav(dir / "unreleased.wav")));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(sequencer.Play());
    EXPECT_EQ(runs.NextEnd(30s), PlaybackOutcome::kPlayedToEnd);
    EXPECT_GE(std::chrono::steady_clock::now() - started, player::kLoadingHoldLimit);
  }
}

// Points TMPDIR at `path` (so new temporary directories are made there) while it lives.
class TempDirParent {
 public:
  explicit TempDirParent(const std::filesystem::path& path) {
    if (const char* value = std::getenv("TMPDIR")) previous_ = value;
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~TempDirParent() {
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TempDirParent(const TempDirParent&) = delete;
  TempDirParent& operator=(const TempDirParent&) = delete;

 private:
  std::optional<std::string> previous_;
};

// The window ends the process right after "close"; a worker still loading or playing
// at that moment must not make the exit crash or hang.
TEST(SequencerDeathTest, ProcessCanExitRightAfterClose) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TempDir dir;
  // Each child process runs this test again from the top and ends in std::exit, which
  // never removes its own temporary directory: have it made inside this one, which is.
  const TempDirParent parent(dir.Path());
  const Bytes midi = MelodyFile(std::vector<int>(20, 67));
  const audio::MidiFileInfo info = Checked(midi);
  for (const auto wait : {0ms, 300ms}) {
    EXPECT_EXIT(
        {
          SequencerOptions options = RealTimeWav(dir / "out.wav");
          options.stopWait = 0ms;
          {
            Sequencer sequencer(midi, info, options);
            sequencer.Play();
            std::this_thread::sleep_for(wait);
          }
          std::exit(0);
        },
        testing::ExitedWithCode(0), "")
        << "exit " << wait.count() << " ms after play";
  }
}

}  // namespace
