// What the music layer says in its diagnostics, each reason for no music once: where the
// tune was looked for, why a file was refused, why the worker could not play, and when
// the tune starts and ends. This program does not link the synthesizer's library, so that
// one case can put a stand-in without its functions in its place.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/Mci.h"
#include "audio/MidiFile.h"
#include "player/Sequencer.h"
#include "support/AudioTestSupport.h"
#include "support/DiagnosticsCapture.h"

namespace {

using namespace audiotest;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Plays nothing.
class QuietPlayer : public audio::TunePlayer {
 public:
  bool Play() override { return true; }
};

std::string Seconds(const Bytes& tune) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", audio::CheckMidiFile(tune).info.seconds);
  return text;
}

TEST(MusicDiagnostics, OpeningSaysWhereTheTuneWasLookedForAndWhyItWasRefused) {
  TempDir dir;
  const std::string folder = dir.Path().string();
  WriteFile(dir / "tune.mid", MelodyFile({60, 62}));
  std::filesystem::create_directory(dir / "folder.mid");
  WriteFile(dir / "huge.mid", MelodyFile({60}));
  std::filesystem::resize_file(dir / "huge.mid", audio::kMaxMidiFileBytes + 1);
  WriteFile(dir / "text.mid", Bytes(100, 'x'));
  Bytes costly{0x00, 0xD0, 64};  // channel pressures, more than the player may keep
  for (int i = 0; i < 1000000; ++i) costly.insert(costly.end(), {0x00, 64});
  costly.insert(costly.end(), kEndOfTrack.begin(), kEndOfTrack.end());
  Bytes costlyFile = Header(0, 1, 96);
  const Bytes chunk = TrackChunk(costly);
  costlyFile.insert(costlyFile.end(), chunk.begin(), chunk.end());
  WriteFile(dir / "costly.mid", costlyFile);
  const std::string limit = std::to_string(audio::kMaxPlayingBytes >> 20);

  struct Case {
    std::string file;
    Lines said;
  };
  const Case cases[] = {
      {folder + "/missing.mid",
       {folder + "/missing.mid: passed over " + folder + "/missing.mid: not there",
        folder + "/missing.mid: no tune: nothing by that name could be read"}},
      {folder + "/folder.mid",
       {folder + "/folder.mid: passed over " + folder + "/folder.mid: not a regular file this user can read",
        folder + "/folder.mid: no tune: nothing by that name could be read"}},
      {folder + "/huge.mid",
       {folder + "/huge.mid: refused " + folder + "/huge.mid: larger than the 2 MiB a tune may have"}},
      {folder + "/text.mid", {folder + "/text.mid: refused " + folder + "/text.mid: no MThd header"}},
      {folder + "/costly.mid",
       {folder + "/costly.mid: refused " + folder + "/costly.mid: needs more than the " + limit +
        " MiB of memory a tune may take to play"}},
      {folder + "/tune.mid",
       {folder + "/tune.mid: opened " + folder + "/tune.mid, " + Seconds(MelodyFile({60, 62})) + " long"}},
  };
  audio::MediaControl tunes([](const std::vector<std::uint8_t>&, const audio::MidiFileInfo&) {
    return std::make_unique<QuietPlayer>();
  });
  for (const Case& c : cases) {
    DiagnosticsCapture diagnostics;
    tunes.Send("open " + c.file + " type sequencer alias tune");
    tunes.Send("close tune");
    EXPECT_EQ(diagnostics.Lines(), c.said) << c.file;
  }

  // A bare name: each place it was looked for in turn, up to the one that could be read.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::create_directory(dir / "here");
  std::filesystem::create_directory(dir / "here" / "tune.mid");
  std::filesystem::current_path(dir / "here");
  DiagnosticsCapture diagnostics;
  tunes.Send("open tune.mid type sequencer alias tune");
  std::filesystem::current_path(previous);
  const std::filesystem::path beside =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tune.mid";
  EXPECT_EQ(
      diagnostics.Lines(),
      (Lines{"tune.mid: passed over " + folder + "/here/tune.mid: not a regular file this user can read",
             "tune.mid: opened " + beside.string() + ", " + Seconds(ReadFile(beside)) + " long"}));
}

// The lines a sequencer's worker says for `tune`, from Play() until its run has ended;
// `during` may act on the sequencer once the tune has started.
Lines WorkerSays(const Bytes& tune, const player::SequencerOptions& options,
                 bool closedWhilePlaying = false) {
  DiagnosticsCapture diagnostics;
  const auto ended = [](const std::string& line) { return line.rfind("tune started", 0) != 0; };
  {
    std::optional<player::Sequencer> sequencer(std::in_place, tune, audio::CheckMidiFile(tune).info, options);
    EXPECT_TRUE(sequencer->Play());
    if (closedWhilePlaying) {
      EXPECT_TRUE(diagnostics.WaitFor([](const std::string& line) { return line == "tune started"; }, 10s));
      sequencer.reset();  // as closing the tune does
    }
    EXPECT_TRUE(diagnostics.WaitFor(ended, 30s));
  }
  return diagnostics.Lines();
}

TEST(MusicDiagnostics, TheWorkerSaysWhyThereIsNoMusicAndWhenTheTuneStartsAndEnds) {
  TempDir dir;
  const Bytes note = MelodyFile({60}, 96);                      // a fifth of a second
  const Bytes longTune = MelodyFile(std::vector<int>(40, 67));  // twenty seconds
  player::SequencerOptions missingSoundFont = RealTimeWav(dir / "out.wav");
  missingSoundFont.soundFont = (dir / "missing.sf2").string();
  WriteFile(dir / "garbage.sf2", Bytes(4096, 0x5A));
  player::SequencerOptions brokenSoundFont = RealTimeWav(dir / "out.wav");
  brokenSoundFont.soundFont = (dir / "garbage.sf2").string();
  struct Case {
    const char* what;
    Bytes tune;
    player::SequencerOptions options;
    bool closedWhilePlaying;
    Lines said;
  };
  const Case cases[] = {
      {"no SoundFont",
       note,
       missingSoundFont,
       {},
       {"no SoundFont: " + missingSoundFont.soundFont + " cannot be opened: No such file or directory"}},
      {"a broken SoundFont",
       note,
       brokenSoundFont,
       {},
       {"no SoundFont: " + brokenSoundFont.soundFont + " cannot be loaded"}},
      {"no sound output",
       note,
       RealTimeWav(dir / "no such folder" / "out.wav"),
       {},
       {"no sound output: the synthesizer could open neither a sound server nor a sound device"}},
      {"played to its end",
       note,
       RealTimeWav(dir / "out.wav"),
       {},
       {"tune started", "tune ended: played to its end"}},
      {"stopped", longTune, RealTimeWav(dir / "out.wav"), true, {"tune started", "tune stopped"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WorkerSays(c.tune, c.options, c.closedWhilePlaying), c.said) << c.what;
}

// The process's address space now, bytes.
rlim_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Plays a note and prints what the worker says on stderr, one line each; for the cases
// below, each in a process of its own.
void SayWhyNoteIsNotPlayed() {
  for (const std::string& line : WorkerSays(MelodyFile({60}, 96), {}))
    std::fprintf(stderr, "%s\n", line.c_str());
}

TEST(MusicDiagnosticsDeathTest, TheWorkerSaysWhenTheSynthesizerLibraryIsMissing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A process started with the stand-in first on its library path finds it instead of the
  // synthesizer's library.
  ::setenv("LD_LIBRARY_PATH", VARLO_SYNTHESIZER_STAND_IN_DIR, 1);
  EXPECT_EXIT(
      {
        SayWhyNoteIsNotPlayed();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^no synthesizer library: " VARLO_FLUIDSYNTH_SONAME " cannot be loaded\n$");
  ::unsetenv("LD_LIBRARY_PATH");
}

TEST(MusicDiagnosticsDeathTest, TheWorkerSaysWhenMemoryIsShort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs far more address space than a limit near the process's size leaves";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rlimit tight{};
        tight.rlim_cur = tight.rlim_max = AddressSpaceInUse() + (rlim_t{32} << 20);
        ::setrlimit(RLIMIT_AS, &tight);
        SayWhyNoteIsNotPlayed();
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^not enough memory for the synthesizer: it needs [0-9]+ MiB more than the process may still map\n$");
}

}  // namespace
