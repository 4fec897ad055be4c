#pragma once
// A small made-up SoundFont for the cutter's tests: five presets over five instruments,
// a stereo pair, two samples that share points, low bytes for 24-bit samples, modulators,
// and one sample whose gap before it holds fewer than the usual zero points.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/soundfont/SoundFontFile.h"

namespace soundfonttest {

inline soundfont::Name MakeName(std::string_view text) {
  soundfont::Name name{};
  for (std::size_t i = 0; i < text.size() && i < name.size(); ++i) name[i] = text[i];
  return name;
}

inline std::string NameOf(const soundfont::Name& name) {
  return std::string(name.data(), std::find(name.begin(), name.end(), '\0'));
}

// Generator operators used besides the two that name records.
inline constexpr std::uint16_t kPanGenerator = 17;
inline constexpr std::uint16_t kKeyRangeGenerator = 43;

// Sample points: 1000 + the point's index inside samples, 0x7777 in the short gap, 0 in the
// usual gaps. Layout (points): Flute 0-10, Left 56-66, Right 112-122, Drum 168-178 with
// Shared 170-176 inside it, 4 points of junk, Piano 182-192, then 46 zeros.
inline soundfont::SoundFont FixtureSoundFont() {
  using namespace soundfont;
  SoundFont font;
  font.info = {'i', 'f', 'i', 'l', 4, 0, 0,   0,   2,   0,   4,   0,   'I', 'N',
               'A', 'M', 8,   0,   0, 0, 'F', 'i', 'x', 't', 'u', 'r', 'e', 0};

  struct Placed {
    const char* name;
    std::uint32_t start, end;
    std::uint16_t type, link;
  };
  const Placed placed[] = {
      {"Flute", 0, 10, kMonoSample, 0},     {"Left", 56, 66, kLeftSample, 2},
      {"Right", 112, 122, kRightSample, 1}, {"Drum", 168, 178, kMonoSample, 0},
      {"Shared", 170, 176, kMonoSample, 0}, {"Piano", 182, 192, kMonoSample, 0},
  };
  const std::uint32_t points = 192 + kSamplePadPoints;
  std::vector<std::uint16_t> values(points, 0);
  for (std::uint32_t i = 178; i < 182; ++i) values[i] = 0x7777;
  for (const Placed& p : placed) {
    for (std::uint32_t i = p.start; i < p.end; ++i) values[i] = static_cast<std::uint16_t>(1000 + i);
    SampleHeader sample;
    sample.name = MakeName(p.name);
    sample.start = p.start;
    sample.end = p.end;
    sample.loopStart = p.start + 2;
    sample.loopEnd = p.end - 2;
    sample.sampleRate = 22050;
    sample.originalPitch = 60;
    sample.pitchCorrection = -3;
    sample.link = p.link;
    sample.type = p.type;
    font.samples.push_back(sample);
  }
  font.samples.push_back({MakeName("EOS"), 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const std::uint16_t value : values) {
    font.samplePoints.push_back(static_cast<std::uint8_t>(value & 0xFF));
    font.samplePoints.push_back(static_cast<std::uint8_t>(value >> 8));
    font.sampleLowBytes.push_back(static_cast<std::uint8_t>(value == 0 ? 0 : value * 7));
  }

  // Instruments: a global zone (a pan) and then one zone per sample, each with a key range.
  struct Instrument {
    const char* name;
    std::vector<std::uint16_t> samples;
  };
  const Instrument instruments[] = {
      {"FluteInst", {0}}, {"StereoInst", {1}}, {"DrumInst", {3, 4}}, {"PianoInst", {5}}, {"UnusedInst", {0}},
  };
  const Modulator modulator{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (const Instrument& instrument : instruments) {
    font.instruments.push_back(
        {MakeName(instrument.name), static_cast<std::uint16_t>(font.instrumentBags.size())});
    font.instrumentBags.push_back({static_cast<std::uint16_t>(font.instrumentGenerators.size()),
                                   static_cast<std::uint16_t>(font.instrumentModulators.size())});
    font.instrumentGenerators.push_back({kPanGenerator, 100});
    font.instrumentModulators.push_back(modulator);
    for (const std::uint16_t sample : instrument.samples) {
      font.instrumentBags.push_back({static_cast<std::uint16_t>(font.instrumentGenerators.size()),
                                     static_cast<std::uint16_t>(font.instrumentModulators.size())});
      font.instrumentGenerators.push_back(
          {kKeyRangeGenerator, static_cast<std::uint16_t>(sample * 10 | 0x7F00)});
      font.instrumentGenerators.push_back({kSampleIdGenerator, sample});
    }
  }
  font.instruments.push_back({MakeName("EOI"), static_cast<std::uint16_t>(font.instrumentBags.size())});
  font.instrumentBags.push_back({static_cast<std::uint16_t>(font.instrumentGenerators.size()),
                                 static_cast<std::uint16_t>(font.instrumentModulators.size())});
  font.instrumentGenerators.push_back({});
  font.instrumentModulators.push_back({});

  // Presets: one zone each, naming an instrument, with a modulator on every other one.
  struct Preset {
    const char* name;
    std::uint16_t bank, program, instrument;
  };
  const Preset presets[] = {
      {"Piano", 0, 0, 3}, {"Flute", 0, 73, 0},     {"Flute Var", 8, 73, 1},
      {"Kit", 128, 0, 2}, {"Kit Alt", 128, 16, 0},
  };
  for (const Preset& preset : presets) {
    PresetHeader header;
    header.name = MakeName(preset.name);
    header.bank = preset.bank;
    header.program = preset.program;
    header.bagIndex = static_cast<std::uint16_t>(font.presetBags.size());
    header.genre = preset.program;
    font.presets.push_back(header);
    font.presetBags.push_back({static_cast<std::uint16_t>(font.presetGenerators.size()),
                               static_cast<std::uint16_t>(font.presetModulators.size())});
    font.presetGenerators.push_back({kPanGenerator, preset.program});
    font.presetGenerators.push_back({kInstrumentGenerator, preset.instrument});
    if (preset.program % 2 == 1) font.presetModulators.push_back(modulator);
  }
  PresetHeader end;
  end.name = MakeName("EOP");
  end.bank = 255;
  end.program = 255;
  end.bagIndex = static_cast<std::uint16_t>(font.presetBags.size());
  font.presets.push_back(end);
  font.presetBags.push_back({static_cast<std::uint16_t>(font.presetGenerators.size()),
                             static_cast<std::uint16_t>(font.presetModulators.size())});
  font.presetGenerators.push_back({});
  font.presetModulators.push_back({});
  return font;
}

}  // namespace soundfonttest
