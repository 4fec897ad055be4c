// Arbitrary bytes as the SoundFont the cutter reads. Reading must never go outside the
// bytes, and what it accepts must be tables the writer and the cut can rely on: written
// out, they read back and write the same file again; cut for one of their presets and for
// presets they lack, they give a SoundFont that reads back too. A cut may only be refused
// for a loop it cannot place.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "audio/MidiFile.h"
#include "tools/soundfont/SoundFontCut.h"
#include "tools/soundfont/SoundFontFile.h"

namespace {

using soundfont::SoundFont;
using soundfont::SoundFontError;

void CheckReadsBack(const std::vector<std::uint8_t>& written, const char* what) {
  try {
    FUZZ_CHECK(soundfont::WriteSoundFont(soundfont::ReadSoundFont(written)) == written,
               "%s reads back as another file", what);
  } catch (const SoundFontError& error) {
    FUZZ_CHECK(false, "%s does not read back: %s", what, error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SoundFont font;
  try {
    font = soundfont::ReadSoundFont(std::span(data, size));
  } catch (const SoundFontError&) {
    return 0;
  }
  CheckReadsBack(soundfont::WriteSoundFont(font), "what was read");

  std::vector<audio::TunePreset> asked{{3, 7}, {128, 99}};
  if (font.presets.size() > 1) asked.push_back({font.presets.front().bank, font.presets.front().program});
  try {
    const SoundFont cut = soundfont::CutSoundFont(font, asked);
    FUZZ_CHECK(cut.presets.size() <= font.presets.size() &&
                   cut.instruments.size() <= font.instruments.size() &&
                   cut.samples.size() <= font.samples.size(),
               "the cut has more records than the SoundFont");
    CheckReadsBack(soundfont::WriteSoundFont(cut), "the cut");
  } catch (const SoundFontError& error) {
    FUZZ_CHECK(std::string(error.what()).find("loop") != std::string::npos, "the cut was refused: %s",
               error.what());
  }
  return 0;
}
