#pragma once
// SoundFont 2 files: their records read into memory with every size and index checked, and
// written back. A file is a RIFF "sfbk" form with three lists: INFO (kept as it is), sdta
// (the sample points) and pdta (presets, instruments and sample headers, each table ending
// in a terminal record).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace soundfont {

// A file that is not a well-formed SoundFont; what() says what is wrong with it.
class SoundFontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Name = std::array<char, 20>;  // zero-padded, as stored

struct PresetHeader {
  Name name{};
  std::uint16_t program = 0;
  std::uint16_t bank = 0;
  std::uint16_t bagIndex = 0;  // first zone in presetBags
  std::uint32_t library = 0;
  std::uint32_t genre = 0;
  std::uint32_t morphology = 0;
};

struct InstrumentHeader {
  Name name{};
  std::uint16_t bagIndex = 0;  // first zone in instrumentBags
};

// A zone: where its generators and modulators start.
struct Bag {
  std::uint16_t generatorIndex = 0;
  std::uint16_t modulatorIndex = 0;
};

struct Generator {
  std::uint16_t oper = 0;
  std::uint16_t amount = 0;
};

// Modulators name no other record, so they are kept as their ten stored bytes.
using Modulator = std::array<std::uint8_t, 10>;

struct SampleHeader {
  Name name{};
  // Sample points in the sample data: the first, one past the last, and the loop.
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  std::uint32_t sampleRate = 0;
  std::uint8_t originalPitch = 0;
  std::int8_t pitchCorrection = 0;
  std::uint16_t link = 0;  // the other side of a stereo pair
  std::uint16_t type = 0;  // kMonoSample ... kLinkedSample, with kRomSample for samples in ROM
};

// Generator operators that name other records.
inline constexpr std::uint16_t kInstrumentGenerator = 41;  // in a preset zone: an instrument
inline constexpr std::uint16_t kSampleIdGenerator = 53;    // in an instrument zone: a sample

inline constexpr std::uint16_t kMonoSample = 1;
inline constexpr std::uint16_t kRightSample = 2;
inline constexpr std::uint16_t kLeftSample = 4;
inline constexpr std::uint16_t kLinkedSample = 8;
inline constexpr std::uint16_t kRomSample = 0x8000;

// Whether the sample's link names another sample.
inline bool HasLink(const SampleHeader& sample) {
  const std::uint16_t kind = sample.type & ~kRomSample;
  return kind == kRightSample || kind == kLeftSample || kind == kLinkedSample;
}

// Every sample is followed by at least this many zero points in the sample data.
inline constexpr std::uint32_t kSamplePadPoints = 46;

struct SoundFont {
  std::vector<std::uint8_t> info;  // the INFO list's sub-chunks, as stored
  // 16-bit little-endian sample points (smpl), and the low bytes of 24-bit samples (sm24),
  // one per point, or none.
  std::vector<std::uint8_t> samplePoints;
  std::vector<std::uint8_t> sampleLowBytes;
  // Each table ends with its terminal record (EOP, EOI, EOS, and zeros for the others);
  // a header's zones run from its bagIndex to the next header's, a zone's generators and
  // modulators from its indices to the next zone's.
  std::vector<PresetHeader> presets;
  std::vector<Bag> presetBags;
  std::vector<Modulator> presetModulators;
  std::vector<Generator> presetGenerators;
  std::vector<InstrumentHeader> instruments;
  std::vector<Bag> instrumentBags;
  std::vector<Modulator> instrumentModulators;
  std::vector<Generator> instrumentGenerators;
  std::vector<SampleHeader> samples;

  std::size_t PointCount() const { return samplePoints.size() / 2; }
};

// Reads a whole SoundFont file. Throws SoundFontError when a chunk runs past its list or
// the file, a table is missing, cut short or empty, an index points outside its table (or
// at a terminal record), zone indices go backwards, or a sample lies outside the sample
// data. A low-byte chunk whose size does not match the sample data is left out, as players
// ignore it.
SoundFont ReadSoundFont(std::span<const std::uint8_t> bytes);

// The file for a SoundFont whose tables are consistent (as ReadSoundFont leaves them).
// Throws SoundFontError when it would not fit the format's 32-bit sizes.
std::vector<std::uint8_t> WriteSoundFont(const SoundFont& font);

}  // namespace soundfont
