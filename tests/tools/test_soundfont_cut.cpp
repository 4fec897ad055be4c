// Cutting a SoundFont to a tune's presets: what is kept is exactly what plays, record for
// record as in the whole SoundFont, and the bundled tune sounds the same with the cut as with
// the whole General MIDI set. Also the cut_soundfont program's answers to bad input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/MidiFile.h"
#include "platform/Sequencer.h"
#include "support/AudioTestSupport.h"
#include "support/SoundFontFixture.h"
#include "support/TunePresetPrint.h"
#include "tools/soundfont/SoundFontCut.h"
#include "tools/soundfont/SoundFontFile.h"

extern char** environ;

namespace {

using audio::TunePreset;
using audiotest::Bytes;
using audiotest::ReadFile;
using audiotest::TempDir;
using soundfont::CutSoundFont;
using soundfont::ReadSoundFont;
using soundfont::SoundFont;
using soundfont::WriteSoundFont;
using soundfonttest::NameOf;
using namespace std::chrono_literals;

// The zones of header i, with the records they name given by name instead of index.
template <typename Header>
std::string DescribeZones(const std::vector<Header>& headers, const std::vector<soundfont::Bag>& bags,
                          const std::vector<soundfont::Generator>& generators,
                          const std::vector<soundfont::Modulator>& modulators, std::size_t i,
                          std::uint16_t referenceOper,
                          const std::function<std::string(std::size_t)>& nameOf) {
  std::ostringstream out;
  for (std::size_t zone = headers[i].bagIndex; zone < headers[i + 1].bagIndex; ++zone) {
    out << " [";
    for (std::size_t g = bags[zone].generatorIndex; g < bags[zone + 1].generatorIndex; ++g) {
      out << generators[g].oper;
      if (generators[g].oper == referenceOper) {
        out << "->" << nameOf(generators[g].amount) << ' ';
      } else {
        out << '=' << generators[g].amount << ' ';
      }
    }
    for (std::size_t m = bags[zone].modulatorIndex; m < bags[zone + 1].modulatorIndex; ++m) {
      for (std::uint8_t byte : modulators[m]) out << static_cast<int>(byte) << ',';
    }
    out << ']';
  }
  return out.str();
}

// Every preset, instrument and sample of a SoundFont by name, described without indices or
// offsets: two records are the same record when their descriptions are equal.
std::map<std::string, std::string> Describe(const SoundFont& font) {
  std::map<std::string, std::string> records;
  const auto add = [&](const std::string& key, const std::string& text) {
    EXPECT_TRUE(records.emplace(key, text).second) << "two records are named " << key;
  };
  const auto instrumentName = [&](std::size_t i) { return NameOf(font.instruments.at(i).name); };
  const auto sampleName = [&](std::size_t i) { return NameOf(font.samples.at(i).name); };
  for (std::size_t i = 0; i + 1 < font.presets.size(); ++i) {
    const soundfont::PresetHeader& preset = font.presets[i];
    std::ostringstream text;
    text << preset.bank << ':' << preset.program << ' ' << preset.library << ' ' << preset.genre << ' '
         << preset.morphology
         << DescribeZones(font.presets, font.presetBags, font.presetGenerators, font.presetModulators, i,
                          soundfont::kInstrumentGenerator, instrumentName);
    add("preset " + NameOf(preset.name), text.str());
  }
  for (std::size_t i = 0; i + 1 < font.instruments.size(); ++i) {
    add("instrument " + instrumentName(i),
        DescribeZones(font.instruments, font.instrumentBags, font.instrumentGenerators,
                      font.instrumentModulators, i, soundfont::kSampleIdGenerator, sampleName));
  }
  for (std::size_t i = 0; i + 1 < font.samples.size(); ++i) {
    const soundfont::SampleHeader& sample = font.samples[i];
    std::ostringstream text;
    text << sample.sampleRate << ' ' << static_cast<int>(sample.originalPitch) << ' '
         << static_cast<int>(sample.pitchCorrection) << " type " << sample.type << " loop "
         << static_cast<std::int64_t>(sample.loopStart) - sample.start << ".."
         << static_cast<std::int64_t>(sample.loopEnd) - sample.start;
    if (soundfont::HasLink(sample)) text << " linked to " << sampleName(sample.link);
    text << " points";
    for (std::size_t p = sample.start; p < sample.end; ++p) {
      text << ' ' << (font.samplePoints[2 * p] | font.samplePoints[2 * p + 1] << 8);
      if (!font.sampleLowBytes.empty()) text << '.' << static_cast<int>(font.sampleLowBytes[p]);
    }
    add("sample " + sampleName(i), text.str());
  }
  return records;
}

// The cut's records are the whole SoundFont's records of the same names, and its INFO and
// terminal records are the whole one's.
void ExpectFaithful(const SoundFont& cut, const SoundFont& full) {
  const auto whole = Describe(full);
  for (const auto& [name, text] : Describe(cut)) {
    const auto found = whole.find(name);
    ASSERT_NE(found, whole.end()) << name;
    EXPECT_EQ(text, found->second) << name;
  }
  EXPECT_EQ(cut.info, full.info);
  EXPECT_EQ(NameOf(cut.presets.back().name), NameOf(full.presets.back().name));
  EXPECT_EQ(NameOf(cut.instruments.back().name), NameOf(full.instruments.back().name));
  EXPECT_EQ(NameOf(cut.samples.back().name), NameOf(full.samples.back().name));
}

// Every instrument of the cut is named by one of its presets, and every sample by one of its
// instruments or by a sample's link.
void ExpectNothingUnused(const SoundFont& cut) {
  std::set<std::size_t> instruments;
  std::set<std::size_t> samples;
  for (const auto& g : cut.presetGenerators) {
    if (g.oper == soundfont::kInstrumentGenerator) instruments.insert(g.amount);
  }
  for (const auto& g : cut.instrumentGenerators) {
    if (g.oper == soundfont::kSampleIdGenerator) samples.insert(g.amount);
  }
  for (std::size_t before = 0; before != samples.size();) {
    before = samples.size();
    for (std::size_t s : std::set<std::size_t>(samples)) {
      if (soundfont::HasLink(cut.samples[s])) samples.insert(cut.samples[s].link);
    }
  }
  EXPECT_EQ(instruments.size() + 1, cut.instruments.size());
  EXPECT_EQ(samples.size() + 1, cut.samples.size());
}

// After every sample whose points no other sample goes on with come the zero points the
// format asks for.
void ExpectPadded(const SoundFont& font) {
  for (std::size_t i = 0; i + 1 < font.samples.size(); ++i) {
    const soundfont::SampleHeader& sample = font.samples[i];
    const bool continued = std::any_of(font.samples.begin(), font.samples.end() - 1, [&](const auto& other) {
      return other.start <= sample.end && sample.end < other.end && other.start < sample.end;
    });
    if (continued) continue;
    ASSERT_LE(sample.end + soundfont::kSamplePadPoints, font.PointCount()) << NameOf(sample.name);
    for (std::size_t p = sample.end; p < sample.end + soundfont::kSamplePadPoints; ++p) {
      EXPECT_EQ(font.samplePoints[2 * p] | font.samplePoints[2 * p + 1] << 8, 0)
          << NameOf(sample.name) << " +" << p;
    }
  }
}

template <typename Record>
std::vector<std::string> Names(const std::vector<Record>& records) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i + 1 < records.size(); ++i) names.push_back(NameOf(records[i].name));
  return names;
}

TEST(CutSoundFont, KeepsWhatPlaysForEachPresetAskedForAndNothingElse) {
  struct Case {
    std::vector<TunePreset> asked;
    std::vector<std::string> presets;
    std::vector<std::string> instruments;
    std::vector<std::string> samples;
    std::size_t points;  // each block of samples, then its zero points
  };
  const std::size_t pad = soundfont::kSamplePadPoints;
  const Case cases[] = {
      {{{0, 73}}, {"Flute"}, {"FluteInst"}, {"Flute"}, 10 + pad},
      // The stereo pair's other side comes along.
      {{{8, 73}}, {"Flute Var"}, {"StereoInst"}, {"Left", "Right"}, 2 * (10 + pad)},
      // A bank the font lacks falls back to bank 0, and a program it lacks there to program 0.
      {{{5, 73}}, {"Flute"}, {"FluteInst"}, {"Flute"}, 10 + pad},
      {{{5, 40}}, {"Piano"}, {"PianoInst"}, {"Piano"}, 10 + pad},
      // Percussion falls back to the standard kit, whose samples share points.
      {{{128, 16}}, {"Kit Alt"}, {"FluteInst"}, {"Flute"}, 10 + pad},
      {{{128, 50}}, {"Kit"}, {"DrumInst"}, {"Drum", "Shared"}, 10 + pad},
      {{{128, 0}, {0, 73}, {0, 0}},
       {"Piano", "Flute", "Kit"},
       {"FluteInst", "DrumInst", "PianoInst"},
       {"Flute", "Drum", "Shared", "Piano"},
       3 * (10 + pad)},
      {{}, {}, {}, {}, 0},
  };
  const SoundFont full = soundfonttest::FixtureSoundFont();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.asked));
    const SoundFont cut = ReadSoundFont(WriteSoundFont(CutSoundFont(full, c.asked)));
    EXPECT_EQ(Names(cut.presets), c.presets);
    EXPECT_EQ(Names(cut.instruments), c.instruments);
    EXPECT_EQ(Names(cut.samples), c.samples);
    EXPECT_EQ(cut.PointCount(), c.points);
    EXPECT_EQ(cut.sampleLowBytes.size(), c.points);
    ExpectFaithful(cut, full);
    ExpectNothingUnused(cut);
    ExpectPadded(cut);
  }
}

TEST(CutSoundFont, RefusesALoopThatCannotBePlacedInTheCut) {
  // With the flute kept, Piano's points start at 56 in the cut.
  const std::vector<TunePreset> fluteAndPiano{{0, 73}, {0, 0}};
  SoundFont font = soundfonttest::FixtureSoundFont();
  font.samples[5].loopStart = 100;  // 82 points before Piano's start
  EXPECT_THROW(CutSoundFont(font, fluteAndPiano), soundfont::SoundFontError);
  font.samples[5].loopStart = 150;  // 32 points before it: inside the cut's sample data
  EXPECT_EQ(CutSoundFont(font, fluteAndPiano).samples[1].loopStart, 24u);
}

TEST(CutSoundFont, TheBundledTuneKeepsItsFourPresetsInAFractionOfTheBytes) {
  const Bytes tune = ReadFile(VARLO_TUNE_ASSET);
  const std::vector<TunePreset> presets = audio::TunePresets(tune);
  // Marimba, acoustic bass, flute and the standard drum kit.
  EXPECT_EQ(presets, (std::vector<TunePreset>{{0, 12}, {0, 32}, {0, 73}, {128, 0}}));

  const Bytes fullBytes = ReadFile(VARLO_GM_SOUNDFONT);
  const SoundFont full = ReadSoundFont(fullBytes);
  const Bytes cutBytes = WriteSoundFont(CutSoundFont(full, presets));
  const SoundFont cut = ReadSoundFont(cutBytes);
  std::vector<TunePreset> kept;
  for (std::size_t i = 0; i + 1 < cut.presets.size(); ++i)
    kept.push_back({cut.presets[i].bank, cut.presets[i].program});
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, presets);
  EXPECT_LT(cutBytes.size() * 6, fullBytes.size())
      << cutBytes.size() << " of " << fullBytes.size() << " bytes";
  ExpectFaithful(cut, full);
  ExpectNothingUnused(cut);
  ExpectPadded(cut);
}

struct ToolRun {
  int status = -1;  // the exit status, -1 when it did not exit normally
  std::string errors;
};

// Runs cut_soundfont with these arguments, its standard error kept in a file in `dir`.
ToolRun RunCutter(const std::vector<std::string>& arguments, const TempDir& dir) {
  std::vector<std::string> strings{VARLO_CUT_SOUNDFONT};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(strings.size() + 1);
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string errorsPath = (dir / "errors.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ToolRun run;
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  const Bytes errors = ReadFile(errorsPath);
  run.errors.assign(errors.begin(), errors.end());
  return run;
}

TEST(CutSoundFontTool, RefusesBadInputWithAMessageAndWritesNothing) {
  TempDir dir;
  Bytes truncated = ReadFile(VARLO_GM_SOUNDFONT);
  ASSERT_GT(truncated.size(), 100000u);
  truncated.resize(100000);
  audiotest::WriteFile(dir / "truncated.sf2", truncated);
  soundfont::SoundFont broken = soundfonttest::FixtureSoundFont();
  broken.presetGenerators[1].amount = 99;
  audiotest::WriteFile(dir / "broken.sf2", WriteSoundFont(broken));
  audiotest::WriteFile(dir / "fixture.sf2", WriteSoundFont(soundfonttest::FixtureSoundFont()));
  audiotest::WriteFile(dir / "garbage.mid", Bytes(100, 0x5A));

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const std::string tune = VARLO_TUNE_ASSET;
  const std::string out = (dir / "out.sf2").string();
  const auto at = [&](const char* name) { return (dir / name).string(); };
  const Case cases[] = {
      {{}, 2, "usage: cut_soundfont <soundfont.sf2> <tune.mid> <output.sf2>"},
      {{at("truncated.sf2"), tune, out},
       1,
       "cut_soundfont: " + at("truncated.sf2") +
           ": not a well-formed SoundFont: the file is shorter than its RIFF header says\n"},
      {{at("broken.sf2"), tune, out},
       1,
       "cut_soundfont: " + at("broken.sf2") +
           ": not a well-formed SoundFont: 'pgen' record 1 names 'inst' record 99, which does not exist\n"},
      {{at("fixture.sf2"), at("garbage.mid"), out},
       1,
       "cut_soundfont: " + at("garbage.mid") + ": not a tune the player can play: no MThd header\n"},
      {{at("missing.sf2"), tune, out}, 1, "cut_soundfont: " + at("missing.sf2") + ": cannot be opened\n"},
      {{at("fixture.sf2"), tune, at("no-such-folder/out.sf2")},
       1,
       "cut_soundfont: " + at("no-such-folder/out.sf2") + ": cannot be written\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunCutter(c.arguments, dir);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    EXPECT_FALSE(std::filesystem::exists(out + ".part")) << c.message;
  }
}

// Offline rendering with all sample data read when the SoundFont loads, as the browser's
// synthesizer does (FluidSynth's default). The program reads it preset by preset instead,
// taking each sample's 46 following points as part of the sample; the system's SoundFont
// holds only 32 zero points between samples, so there the end of each note also plays the
// start of the next sample, which the cut's zero points do not.
class WholeSampleDataWavOutput : public audiotest::FastWavOutput {
 public:
  using FastWavOutput::FastWavOutput;
  bool Configure(const platform::FluidSynthLibrary& fs, fluid_settings_t* settings) const override {
    return FastWavOutput::Configure(fs, settings) &&
           fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0) == FLUID_OK;
  }
};

audiotest::Wav Render(const Bytes& tune, const audio::MidiFileInfo& info, const std::string& soundFont,
                      const std::filesystem::path& wav) {
  platform::SequencerOptions options;
  options.output = std::make_shared<WholeSampleDataWavOutput>(wav.string());
  options.soundFont = soundFont;
  audiotest::RunLog runs;
  platform::Sequencer sequencer(tune, info, runs.Options(options));
  EXPECT_TRUE(sequencer.Play());
  EXPECT_EQ(runs.NextEnd(300s), platform::PlaybackOutcome::kPlayedToEnd) << soundFont;
  return audiotest::ReadWav(wav);
}

TEST(CutSoundFontTool, TheBundledTuneSoundsTheSameWithTheCutAsWithTheWholeSoundFont) {
  TempDir dir;
  const std::string cut = (dir / "tune.sf2").string();
  const ToolRun run = RunCutter({VARLO_GM_SOUNDFONT, VARLO_TUNE_ASSET, cut}, dir);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");

  const Bytes tune = ReadFile(VARLO_TUNE_ASSET);
  const audio::MidiCheck check = audio::CheckMidiFile(tune);
  ASSERT_TRUE(check.ok) << check.problem;
  const audiotest::Wav whole = Render(tune, check.info, VARLO_GM_SOUNDFONT, dir / "whole.wav");
  const audiotest::Wav cutWav = Render(tune, check.info, cut, dir / "cut.wav");
  ASSERT_TRUE(whole.valid);
  ASSERT_TRUE(cutWav.valid);
  // The whole tune, and not silence.
  EXPECT_GT(whole.Seconds(), check.info.seconds);
  EXPECT_GT(whole.Peak(0.0, 4.0), 1000);
  EXPECT_EQ(cutWav.sampleRate, whole.sampleRate);
  EXPECT_EQ(cutWav.channels, whole.channels);
  ASSERT_EQ(cutWav.samples.size(), whole.samples.size());
  const auto difference = std::mismatch(whole.samples.begin(), whole.samples.end(), cutWav.samples.begin());
  EXPECT_EQ(difference.first, whole.samples.end())
      << "first difference at sample " << (difference.first - whole.samples.begin()) << " of "
      << whole.samples.size();
}

}  // namespace
