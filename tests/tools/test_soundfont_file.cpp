// Reading and writing SoundFont files: what is written reads back as it was, and malformed
// files are refused with their reason.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/SoundFontFixture.h"
#include "tools/soundfont/SoundFontFile.h"

namespace {

using soundfont::ReadSoundFont;
using soundfont::SoundFont;
using soundfont::SoundFontError;
using soundfont::WriteSoundFont;
using soundfonttest::FixtureSoundFont;
using Bytes = std::vector<std::uint8_t>;

// Reads the whole file. A path that cannot be opened gives an empty vector, which the size
// assertion in the caller catches.
Bytes ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads little-endian. The fourth byte is widened to uint32 before its 24-bit shift, so a byte of
// 0x80 or more does not shift into an int's sign bit.
std::uint32_t GetU32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Writes little-endian, low byte first: 0x12345678 becomes 78 56 34 12.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Where a chunk id first occurs in the file (the fixture's names and points never spell one).
std::size_t Find(const Bytes& bytes, std::string_view id) {
  // When the id is missing, a failure is recorded and bytes.size() is returned, which is past
  // every valid offset.
  const auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
  EXPECT_NE(at, bytes.end()) << id;
  return static_cast<std::size_t>(at - bytes.begin());
}

// Adds `delta` to the sizes of the RIFF form and of the pdta list, the fixture's last.
void GrowLastList(Bytes& bytes, int delta) {
  // The RIFF form's size is at offset 4. A LIST chunk is laid out as "LIST", size, type, so the
  // pdta list's size lies 4 bytes before "pdta".
  for (const std::size_t sizeAt : {std::size_t{4}, Find(bytes, "pdta") - 4}) {
    PutU32(bytes, sizeAt, static_cast<std::uint32_t>(static_cast<int>(GetU32(bytes, sizeAt)) + delta));
  }
}

TEST(SoundFontFile, WhatIsWrittenReadsBackAsItWas) {
  const SoundFont fixture = FixtureSoundFont();
  const Bytes written = WriteSoundFont(fixture);
  const SoundFont read = ReadSoundFont(written);
  // A second write that equals the first shows that reading kept every field the writer emits.
  EXPECT_EQ(WriteSoundFont(read), written);
  // Fields of every kind came through.
  EXPECT_EQ(read.info, fixture.info);
  EXPECT_EQ(read.samplePoints, fixture.samplePoints);
  EXPECT_EQ(read.sampleLowBytes, fixture.sampleLowBytes);
  ASSERT_EQ(read.presets.size(), 6u);
  EXPECT_EQ(soundfonttest::NameOf(read.presets[3].name), "Kit");
  EXPECT_EQ(read.presets[3].bank, 128);
  EXPECT_EQ(read.presets[2].genre, 73u);
  EXPECT_EQ(read.presetModulators[0], (soundfont::Modulator{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  ASSERT_EQ(read.samples.size(), 7u);
  EXPECT_EQ(read.samples[1].link, 2);
  EXPECT_EQ(read.samples[1].type, soundfont::kLeftSample);
  EXPECT_EQ(read.samples[5].loopEnd, 190u);
  EXPECT_EQ(read.samples[5].pitchCorrection, -3);

  // The system's General MIDI SoundFont, read and written again, is the same file.
  const Bytes full = ReadBytes(VARLO_GM_SOUNDFONT);
  // Guards against a missing or stubbed system SoundFont before the byte-for-byte check.
  ASSERT_GT(full.size(), 1000000u) << VARLO_GM_SOUNDFONT;
  // With EXPECT_TRUE, a failure reports only false, without printing two files of over a megabyte.
  EXPECT_TRUE(WriteSoundFont(ReadSoundFont(full)) == full);
}

TEST(SoundFontFile, LeavesOutLowBytesThatDoNotMatchTheSamplePoints) {
  SoundFont font = FixtureSoundFont();
  // One low byte too few no longer matches the point count. After a write and a read, the 24-bit
  // extension is gone while the 16-bit points are kept.
  font.sampleLowBytes.pop_back();
  const SoundFont read = ReadSoundFont(WriteSoundFont(font));
  EXPECT_TRUE(read.sampleLowBytes.empty());
  EXPECT_EQ(read.samplePoints, font.samplePoints);
}

// A malformation made on the file's bytes, or on the fixture before it is written.
using Breakage = std::function<void(Bytes&)>;

// The breakage ignores the bytes it is given and replaces them with the changed fixture as
// written. The writer accepts these fonts, so the reader alone must refuse them.
Breakage InFont(const std::function<void(SoundFont&)>& change) {
  return [change](Bytes& bytes) {
    SoundFont font = FixtureSoundFont();
    change(font);
    bytes = WriteSoundFont(font);
  };
}

TEST(SoundFontFile, RefusesMalformedFilesSayingWhatIsWrong) {
  struct Case {
    const char* name;
    Breakage breakage;
    std::string reason;
  };
  // The reasons are matched as substrings of the error (see the find below), so a case may give
  // only the distinctive part of the message.
  const Case cases[] = {
      {"not RIFF", [](Bytes& b) { b[0] = 'X'; }, "not a RIFF file"},
      {"another RIFF form", [](Bytes& b) { std::copy_n("WAVE", 4, b.begin() + 8); }, "no 'sfbk' form"},
      {"RIFF size past the end", [](Bytes& b) { PutU32(b, 4, GetU32(b, 4) + 2); },
       "the file is shorter than its RIFF header says"},
      {"chunk past its list",
       [](Bytes& b) { PutU32(b, Find(b, "shdr") + 4, GetU32(b, Find(b, "shdr") + 4) + 4); },
       "pdta: chunk 'shdr' runs past the end of its list"},
      {"cut chunk header",
       [](Bytes& b) {
         // Four bytes are appended inside the last list, with the RIFF and pdta sizes grown to
         // cover them. Four bytes are too few for an 8-byte chunk header of id plus size.
         b.insert(b.end(), {'j', 'u', 'n', 'k'});
         GrowLastList(b, 4);
       },
       "pdta: a chunk header is cut short"},
      {"no pdta list", [](Bytes& b) { b[Find(b, "pdta") + 3] = 'X'; }, "no 'pdta' list"},
      {"two INFO lists",
       [](Bytes& b) { std::copy_n("INFO", 4, b.begin() + static_cast<long>(Find(b, "sdta"))); },
       "two 'INFO' lists"},
      {"no igen table", [](Bytes& b) { b[Find(b, "igen") + 3] = 'X'; }, "pdta has no 'igen' chunk"},
      {"partial record",
       [](Bytes& b) {
         // shdr, the pdta list and the RIFF form each lose two bytes, and the file loses its last
         // two bytes, so every size agrees and only shdr's length stops being a whole number of
         // records.
         PutU32(b, Find(b, "shdr") + 4, GetU32(b, Find(b, "shdr") + 4) - 2);
         GrowLastList(b, -2);
         b.resize(b.size() - 2);
       },
       "'shdr' is not a whole number of records"},
      {"no version", InFont([](SoundFont& f) { f.info.erase(f.info.begin(), f.info.begin() + 12); }),
       "INFO has no 'ifil' chunk"},
      {"half a sample point", InFont([](SoundFont& f) { f.samplePoints.push_back(0); }),
       "'smpl' ends in half a sample point"},
      {"no terminal modulator", InFont([](SoundFont& f) { f.presetModulators.clear(); }),
       "'pmod' lacks its terminal record"},
      {"preset zones past pbag", InFont([](SoundFont& f) { f.presets.back().bagIndex = 99; }),
       "'phdr' record 5: its 'pbag' index lies outside 'pbag'"},
      {"preset zones going backwards", InFont([](SoundFont& f) { f.presets[2].bagIndex = 0; }),
       "'phdr' record 2: its 'pbag' index goes backwards"},
      {"generators past pgen", InFont([](SoundFont& f) { f.presetBags.back().generatorIndex = 200; }),
       "'pbag' record 5: its 'pgen' index lies outside 'pgen'"},
      {"modulators past imod", InFont([](SoundFont& f) { f.instrumentBags.back().modulatorIndex = 200; }),
       "its 'imod' index lies outside 'imod'"},
      {"preset naming the terminal instrument",
       InFont([](SoundFont& f) { f.presetGenerators[1].amount = 5; }),
       "'pgen' record 1 names 'inst' record 5, which does not exist"},
      {"instrument naming a sample past shdr", InFont([](SoundFont& f) {
         // Every sample reference is made out of range, so whichever zone is checked first fails.
         // This is why the reason leaves out the record number.
         for (auto& g : f.instrumentGenerators) {
           if (g.oper == soundfont::kSampleIdGenerator) g.amount = 999;
         }
       }),
       "names 'shdr' record 999, which does not exist"},
      {"sample past smpl",
       InFont([](SoundFont& f) { f.samples[5].end = static_cast<std::uint32_t>(f.PointCount() + 1); }),
       "sample 5 ('Piano') runs past the end of the sample data"},
      {"sample ending before its start", InFont([](SoundFont& f) { f.samples[0].start = 11; }),
       "sample 0 ('Flute') ends before it starts"},
      {"stereo link past shdr", InFont([](SoundFont& f) { f.samples[1].link = 6; }),
       "sample 1 ('Left') is linked to sample 6, which does not exist"},
  };
  for (const Case& c : cases) {
    // Each case starts from a freshly written, well-formed fixture, so a case breaks only what it
    // changes.
    Bytes bytes = WriteSoundFont(FixtureSoundFont());
    c.breakage(bytes);
    try {
      ReadSoundFont(bytes);
      // Reached only if reading did not throw. Exceptions other than SoundFontError are not caught
      // and fail the test.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const SoundFontError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

TEST(SoundFontFile, RefusesEveryTruncation) {
  const Bytes whole = WriteSoundFont(FixtureSoundFont());
  // Every proper prefix is tried, from the empty file up to one byte short of the whole.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
    EXPECT_THROW(ReadSoundFont(cut), SoundFontError) << "cut to " << length << " bytes";
    // Also with a RIFF header that agrees, so that the chunks inside must catch it.
    if (length < 8) continue;
    // The RIFF size counts the bytes after the id and the size field, so a 100-byte cut gets 92.
    PutU32(cut, 4, static_cast<std::uint32_t>(length - 8));
    EXPECT_THROW(ReadSoundFont(cut), SoundFontError) << "cut to " << length << " bytes, RIFF size fixed";
  }
}

}  // namespace
