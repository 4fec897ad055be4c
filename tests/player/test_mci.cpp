// The command strings end to end, through the process's tune as the window uses it, with
// the program's players: the three forms understood and everything else refused, where
// "tune.mid" is found, and files that cannot be played. Playback goes to FluidSynth's default audio driver,
// ALSA, which these tests point at a sound device that cannot be opened: that must mean
// no sound and no console output (and keeps the tests quiet on a machine with speakers).

#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "audio/Mci.h"
#include "player/Sequencer.h"
#include "support/AudioTestSupport.h"

namespace {

using audio::MciError;
using namespace audiotest;
using namespace std::chrono_literals;

std::uint32_t Send(const std::string& command) {
  return audio::mciSendStringA(command.c_str(), nullptr, 0, 0);
}

constexpr std::uint32_t Code(MciError error) { return static_cast<std::uint32_t>(error); }

const std::filesystem::path kAsset = VARLO_TUNE_ASSET;

// An ALSA configuration whose default device refers to one that does not exist; opening
// it makes libasound report an error of its own.
class BrokenSoundDevice : public testing::Environment {
 public:
  void SetUp() override {
    WriteFile(dir_ / "asound.conf", ToBytes("pcm.!default { type plug slave.pcm \"missing\" }\n"));
    ::setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
  }

 private:
  static Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
  TempDir dir_;
};
testing::Environment* const kBrokenSoundDevice = testing::AddGlobalTestEnvironment(new BrokenSoundDevice);

bool DefaultDriverIsAlsa() {
  fluid_settings_t* settings = new_fluid_settings();
  char* driver = nullptr;
  fluid_settings_dupstr(settings, "audio.driver", &driver);
  const bool alsa = driver && std::string_view(driver) == "alsa";
  fluid_free(driver);
  delete_fluid_settings(settings);
  return alsa;
}

class MciStrings : public testing::Test {
 protected:
  void SetUp() override {
    audio::UseTunePlayers(runs_.Players());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    Send("close tune");
    // Workers may still be finishing their teardown; they must not print either.
    EXPECT_TRUE(runs_.WaitForAll(10s));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
  }

  RunLog runs_;
};

TEST_F(MciStrings, OpenPlayAndCloseTheTune) {
  EXPECT_EQ(Send("open " + kAsset.string() + " type sequencer alias tune"), 0u);
  EXPECT_EQ(Send("play tune"), 0u);
  EXPECT_EQ(Send("close tune"), 0u);
  EXPECT_EQ(Send("play tune"), Code(MciError::kUnknownAlias)) << "closed";
}

TEST_F(MciStrings, WithoutASoundDeviceTheTunePlaysSilentlyToNobody) {
  if (!DefaultDriverIsAlsa()) GTEST_SKIP() << "FluidSynth's default audio driver is not ALSA here";
  EXPECT_EQ(Send("open " + kAsset.string() + " type sequencer alias tune"), 0u);
  EXPECT_EQ(Send("play tune"), 0u);
  // The worker gets as far as the audio driver, fails to open it and gives up by itself.
  EXPECT_EQ(runs_.NextEnd(10s), player::PlaybackOutcome::kNoAudioOutput);
  EXPECT_EQ(Send("close tune"), 0u);
}

TEST_F(MciStrings, TheThreeFormsAreUnderstoodAndNothingElse) {
  const std::string open = "open " + kAsset.string() + " type sequencer alias ";
  const std::pair<std::string, std::uint32_t> steps[] = {
      {"play tune", Code(MciError::kUnknownAlias)},
      {"close tune", Code(MciError::kUnknownAlias)},
      {"", Code(MciError::kUnknownCommand)},
      {"stop tune", Code(MciError::kUnknownCommand)},
      {"open " + kAsset.string() + " type waveaudio alias tune", Code(MciError::kUnknownCommand)},
      {"open " + kAsset.string() + " alias tune type sequencer", Code(MciError::kUnknownCommand)},
      {open + "tune wait", Code(MciError::kUnknownCommand)},
      {open + " tune", Code(MciError::kUnknownCommand)},
      {"close tune", Code(MciError::kUnknownAlias)},  // nothing was opened by any of these
      {open + "tune", 0},
      {open + "other", Code(MciError::kAliasInUse)},
      {"play other", Code(MciError::kUnknownAlias)},
      {"play tune now", Code(MciError::kUnknownCommand)},
      {"play  tune", Code(MciError::kUnknownCommand)},
      {"play tune ", Code(MciError::kUnknownCommand)},
      {"PLAY tune", Code(MciError::kUnknownCommand)},
      {"play tune", 0},
      {"play tune", 0},  // plays again from the start
      {"close tune", 0},
      {"close tune", Code(MciError::kUnknownAlias)},
      {"play tune", Code(MciError::kUnknownAlias)},
      {open + "tune", 0},  // a closed tune can be opened again
  };
  for (const auto& [command, expected] : steps) EXPECT_EQ(Send(command), expected) << command;

  EXPECT_EQ(audio::mciSendStringA(nullptr, nullptr, 0, 0), Code(MciError::kUnknownCommand));
  char reply[8] = "junk";
  EXPECT_EQ(audio::mciSendStringA("play tune", reply, sizeof reply, 0), 0u);
  EXPECT_STREQ(reply, "");
}

TEST_F(MciStrings, BadFilesAreRefusedQuietly) {
  const TempDir dir;
  const Bytes tune = ReadFile(kAsset);
  ASSERT_GT(tune.size(), 100u);
  Bytes random(3000);
  std::uint32_t seed = 12345;
  for (auto& b : random) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  Bytes absurd = Header(1, 60000, 0x7FFF);
  absurd.resize(100, 0xFF);
  Bytes flipped = tune;  // the second track's chunk tag damaged
  const std::string text(tune.begin(), tune.end());
  const std::size_t secondTrack = text.find("MTrk", text.find("MTrk") + 4);
  ASSERT_NE(secondTrack, std::string::npos);
  flipped[secondTrack] ^= 0xFF;
  const Bytes html{'<', 'h', 't', 'm', 'l', '>', '\n'};

  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    MciError expected;
  };
  const Case cases[] = {
      {"missing", [](const auto&) {}, MciError::kNoTune},
      {"empty", [](const auto& p) { WriteFile(p, {}); }, MciError::kNoTune},
      {"text", [&](const auto& p) { WriteFile(p, html); }, MciError::kNoTune},
      {"truncated", [&](const auto& p) { WriteFile(p, Bytes(tune.begin(), tune.begin() + 200)); },
       MciError::kNoTune},
      {"corrupted", [&](const auto& p) { WriteFile(p, flipped); }, MciError::kNoTune},
      {"random bytes", [&](const auto& p) { WriteFile(p, random); }, MciError::kNoTune},
      {"absurd header", [&](const auto& p) { WriteFile(p, absurd); }, MciError::kNoTune},
      {"directory", [](const auto& p) { std::filesystem::create_directory(p); }, MciError::kNoTune},
      {"fifo", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, MciError::kNoTune},
      {"huge",
       [](const auto& p) {
         WriteFile(p, MelodyFile({60}));
         std::filesystem::resize_file(p, 17u << 20);  // sparse: cheap to make
       },
       MciError::kNoTune},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    const std::filesystem::path path = dir / (name + ".mid");
    c.make(path);
    EXPECT_EQ(Send("open " + path.string() + " type sequencer alias tune"), Code(c.expected)) << c.name;
    EXPECT_EQ(Send("play tune"), Code(MciError::kUnknownAlias)) << c.name;
    EXPECT_EQ(Send("close tune"), Code(MciError::kUnknownAlias)) << c.name;
  }
}

// Opens a bare "tune.mid" from inside `dir` and returns the result code.
std::uint32_t OpenBareNameFrom(const std::filesystem::path& dir) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::uint32_t result = Send("open tune.mid type sequencer alias tune");
  std::filesystem::current_path(previous);
  Send("close tune");
  return result;
}

TEST_F(MciStrings, BareNameIsLookedForInTheCurrentDirectoryThenBesideTheProgram) {
  const TempDir dir;
  // Not in the current directory: the copy beside the test program is used.
  EXPECT_EQ(OpenBareNameFrom(dir.Path()), 0u);
  // A tune in the current directory comes first, even when it is no good.
  WriteFile(dir / "tune.mid", Bytes{'n', 'o', 'p', 'e'});
  EXPECT_EQ(OpenBareNameFrom(dir.Path()), Code(MciError::kNoTune));
  std::filesystem::remove(dir / "tune.mid");
  WriteFile(dir / "tune.mid", MelodyFile({60}));
  EXPECT_EQ(OpenBareNameFrom(dir.Path()), 0u);
}

}  // namespace
