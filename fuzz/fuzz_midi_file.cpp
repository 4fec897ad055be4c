// Arbitrary bytes as tune.mid. The file check must never read outside the bytes and must
// describe what it accepts sanely. Whatever it accepts is handed to FluidSynth's player
// the way the sequencer's fast file output does (sample-driven timing, the file renderer,
// the system SoundFont, the events through the sequencer's feed), and the player must
// then load it without an error, count the same length in ticks and reach its end within
// the bound the sequencer allows. So any file the player would refuse or get stuck on has
// to be refused by the check instead. And the tune a synthesizer that plays whole files is
// given (the file less its overwritten events) must pass the check as well, as long, and be
// no longer than the file. The presets it selects are each a bank and program a SoundFont
// can hold, sorted and each once, and a refused file selects none.
//
// To keep a run short, only tunes of at most kJudgedSeconds are played at their own tempo
// and followed to their end. Longer ones are played kSpeedUp times faster for
// kBrowseSeconds, which reaches their early events; their end is not judged, because at
// that speed notes pile up past the synthesizer's polyphony and voices linger in ways
// they never do at the tune's own tempo.

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "audio/CoalescedTune.h"
#include "audio/MidiFile.h"
#include "audio/MidiTrackReader.h"
#include "player/FluidSynthLibrary.h"
#include "player/PlayerFeed.h"
#include "player/Sequencer.h"

namespace {

constexpr double kSpeedUp = 50.0;
constexpr double kJudgedSeconds = 2.0;
constexpr double kBrowseSeconds = 0.5;
// As in the sequencer: what still sounds this long after the tune's last event is ended
// (here silenced outright), and a tune that has not ended this long after it is given up.
constexpr double kReleaseAfterEndSeconds = 1.0;
constexpr double kEndMarginSeconds = 10.0;

std::vector<std::string> gErrors;  // FluidSynth's error and panic messages during one input

void RecordError(int, const char* message, void*) { gErrors.emplace_back(message ? message : ""); }
void Ignore(int, const char*, void*) {}

struct Rig {
  const player::FluidSynthLibrary* library = nullptr;  // the functions the feed calls
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_file_renderer_t* renderer = nullptr;
  double blocksPerSecond = 0.0;
};

// One synthesizer for the whole run: loading the SoundFont takes far longer than a tune.
Rig& TheRig() {
  static Rig rig = [] {
    Rig made;
    // Loading the library's table silences its log, so this comes first.
    made.library = player::LoadFluidSynth();
    FUZZ_CHECK(made.library != nullptr, "no FluidSynth table");
    fluid_set_log_function(FLUID_PANIC, &RecordError, nullptr);
    fluid_set_log_function(FLUID_ERR, &RecordError, nullptr);
    for (const int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, &Ignore, nullptr);
    made.settings = new_fluid_settings();
    FUZZ_CHECK(made.settings != nullptr, "no settings");
    fluid_settings_setstr(made.settings, "audio.file.name", "/dev/null");
    fluid_settings_setstr(made.settings, "audio.file.type", "raw");
    fluid_settings_setstr(made.settings, "player.timing-source", "sample");
    fluid_settings_setint(made.settings, "synth.lock-memory", 0);
    // Effects do not touch the player; leaving them out makes each run cheaper.
    fluid_settings_setint(made.settings, "synth.reverb.active", 0);
    fluid_settings_setint(made.settings, "synth.chorus.active", 0);
    made.synth = new_fluid_synth(made.settings);
    FUZZ_CHECK(made.synth != nullptr, "no synthesizer");
    FUZZ_CHECK(fluid_synth_sfload(made.synth, player::kDefaultSoundFont, 1) != FLUID_FAILED,
               "no SoundFont at %s", player::kDefaultSoundFont);
    made.renderer = new_fluid_file_renderer(made.synth);
    FUZZ_CHECK(made.renderer != nullptr, "no file renderer");
    double sampleRate = 0.0;
    int blockFrames = 0;
    fluid_settings_getnum(made.settings, "synth.sample-rate", &sampleRate);
    fluid_settings_getint(made.settings, "audio.period-size", &blockFrames);
    made.blocksPerSecond = sampleRate / blockFrames;
    FUZZ_CHECK(made.blocksPerSecond > 0, "no block rate");
    FUZZ_CHECK(gErrors.empty(), "setting up: %s", gErrors.front().c_str());
    return made;
  }();
  return rig;
}

void CheckInfo(const audio::MidiFileInfo& info) {
  FUZZ_CHECK(info.format == 0 || info.format == 1, "format %d", info.format);
  FUZZ_CHECK(info.trackCount >= 1 && info.trackCount <= 128, "%d tracks", info.trackCount);
  FUZZ_CHECK(info.format == 1 || info.trackCount == 1, "format 0 with %d tracks", info.trackCount);
  FUZZ_CHECK(info.ticksPerQuarter >= 1 && info.ticksPerQuarter <= 0x7FFF, "division %d",
             info.ticksPerQuarter);
  FUZZ_CHECK(info.endTick <= audio::midi::kMaxTick, "end tick %llu",
             static_cast<unsigned long long>(info.endTick));
  FUZZ_CHECK(std::isfinite(info.seconds) && info.seconds >= 0.0, "length %g s", info.seconds);
  FUZZ_CHECK(info.playingBytes <= audio::kMaxPlayingBytes, "%zu bytes to play", info.playingBytes);
}

void CheckCoalesced(std::span<const std::uint8_t> bytes, const audio::MidiFileInfo& info) {
  const std::vector<std::uint8_t> given = audio::CoalescedTune(bytes);
  const audio::MidiCheck check = audio::CheckMidiFile(given);
  FUZZ_CHECK(check.ok, "the coalesced tune is refused: %s", std::string(check.problem).c_str());
  FUZZ_CHECK(check.info.endTick == info.endTick, "the coalesced tune ends at tick %llu, the file at %llu",
             static_cast<unsigned long long>(check.info.endTick),
             static_cast<unsigned long long>(info.endTick));
  FUZZ_CHECK(given.size() <= bytes.size(), "the coalesced tune has %zu bytes, the file %zu", given.size(),
             bytes.size());
  FUZZ_CHECK(audio::CoalescedTune(given) == given, "coalescing the coalesced tune changes it");
}

void CheckPresets(std::span<const std::uint8_t> bytes, bool accepted) {
  const std::vector<audio::TunePreset> presets = audio::TunePresets(bytes);
  FUZZ_CHECK(accepted || presets.empty(), "a refused file selects %zu presets", presets.size());
  FUZZ_CHECK(std::adjacent_find(presets.begin(), presets.end(),
                                [](const audio::TunePreset& a, const audio::TunePreset& b) {
                                  return !(a < b);
                                }) == presets.end(),
             "the presets are not sorted, each once");
  for (const audio::TunePreset& preset : presets) {
    FUZZ_CHECK(preset.bank >= 0 && preset.bank <= 128 && preset.program >= 0 && preset.program < 128,
               "preset %d:%d", preset.bank, preset.program);
  }
}

void Play(std::span<const std::uint8_t> bytes, const audio::MidiFileInfo& info) {
  const Rig& rig = TheRig();
  gErrors.clear();
  fluid_player_t* player = new_fluid_player(rig.synth);
  FUZZ_CHECK(player != nullptr, "no player");
  player::PlayerFeed feed(*rig.library, rig.synth);
  feed.Attach(player);
  FUZZ_CHECK(fluid_player_add_mem(player, bytes.data(), bytes.size()) == FLUID_OK,
             "the player refused the bytes");
  const bool judged = info.seconds <= kJudgedSeconds;
  const double tuneSeconds = judged ? info.seconds : info.seconds / kSpeedUp;
  if (!judged) fluid_player_set_tempo(player, FLUID_PLAYER_TEMPO_INTERNAL, kSpeedUp);
  FUZZ_CHECK(fluid_player_play(player) == FLUID_OK, "the player did not start");

  const double maxBlocks = (judged ? tuneSeconds + kEndMarginSeconds : kBrowseSeconds) * rig.blocksPerSecond;
  const double releaseBlock = std::floor((tuneSeconds + kReleaseAfterEndSeconds) * rig.blocksPerSecond);
  bool ended = false;
  bool loaded = false;
  for (double block = 0; block < maxBlocks; ++block) {
    if (fluid_player_get_status(player) != FLUID_PLAYER_PLAYING) {
      ended = true;
      break;
    }
    // Silence every voice rather than just releasing the notes: some instruments ring on
    // for many seconds after their release, which is sound, not a player that never ends.
    if (block == releaseBlock) fluid_synth_all_sounds_off(rig.synth, -1);
    FUZZ_CHECK(fluid_file_renderer_process_block(rig.renderer) == FLUID_OK, "rendering failed");
    if (!loaded) {
      // The player reads the file on its first block.
      loaded = true;
      FUZZ_CHECK(gErrors.empty(), "accepted by the check, but the player says: %s", gErrors.front().c_str());
      const int ticks = fluid_player_get_total_ticks(player);
      FUZZ_CHECK(static_cast<std::uint64_t>(ticks) == info.endTick,
                 "the player counts %d ticks, the check %llu", ticks,
                 static_cast<unsigned long long>(info.endTick));
    }
  }
  FUZZ_CHECK(gErrors.empty(), "accepted by the check, but the player says: %s", gErrors.front().c_str());
  FUZZ_CHECK(ended || !judged, "a tune of %g s did not end", info.seconds);

  fluid_player_stop(player);
  delete_fluid_player(player);
  fluid_synth_system_reset(rig.synth);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheRig();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const audio::MidiCheck check = audio::CheckMidiFile(bytes);
  CheckPresets(bytes, check.ok);
  if (!check.ok) {
    FUZZ_CHECK(!check.problem.empty(), "a refusal without a reason");
    return 0;
  }
  CheckInfo(check.info);
  CheckCoalesced(bytes, check.info);
  Play(bytes, check.info);
  return 0;
}
