/*
 * Cuts a SoundFont down to the presets a tune asks for and what they depend on. CutSoundFont picks
 * what to keep from the top down: first the presets matched by bank and program, then the
 * instruments their zones name, then the samples those instruments' zones name, plus samples
 * linked to kept samples. It then copies presets and instruments, renumbering each reference into
 * the level below. Last, it copies the sample points block by block and shifts every sample's
 * offsets to match. Each table of the cut ends with a terminal record.
 */
#include "tools/soundfont/SoundFontCut.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace soundfont {

namespace {

// A requested percussion preset that is missing falls back to program 0 of this bank.
constexpr int kPercussionBank = 128;

// One of the SoundFont's tables of records of type T.
template <typename T>
using Table = std::vector<T> SoundFont::*;

// The tables of one level of the SoundFont (presets or instruments), and the generator by
// which its zones name records of the level below.
template <typename Header>
struct Level {
  Table<Header> headers;
  Table<Bag> bags;
  Table<Modulator> modulators;
  Table<Generator> generators;
  // The generator operator whose amount is an index into the headers of the level below.
  std::uint16_t referenceOper;
};

constexpr Level<PresetHeader> kPresetLevel{&SoundFont::presets, &SoundFont::presetBags,
                                           &SoundFont::presetModulators, &SoundFont::presetGenerators,
                                           kInstrumentGenerator};
constexpr Level<InstrumentHeader> kInstrumentLevel{&SoundFont::instruments, &SoundFont::instrumentBags,
                                                   &SoundFont::instrumentModulators,
                                                   &SoundFont::instrumentGenerators, kSampleIdGenerator};

// A record index as stored: the cut never has more records than the font it comes from.
std::uint16_t Index16(std::size_t index) {
  // Indices are stored in 16 bits, so anything past 65535 cannot be written.
  if (index > std::numeric_limits<std::uint16_t>::max())
    throw SoundFontError("too many records for the format");
  return static_cast<std::uint16_t>(index);
}

std::vector<bool> PresetsToKeep(const SoundFont& font, std::span<const audio::TunePreset> asked) {
  // The last preset header is the terminal record and is never a candidate, which requires the
  // table to hold at least that record.
  std::vector<bool> keep(font.presets.size() - 1, false);
  // Marks every preset with this bank and program, duplicates included, and reports whether any
  // matched.
  const auto mark = [&](int bank, int program) {
    bool found = false;
    for (std::size_t i = 0; i < keep.size(); ++i) {
      if (font.presets[i].bank == bank && font.presets[i].program == program) {
        keep[i] = true;
        found = true;
      }
    }
    return found;
  };
  for (const audio::TunePreset& preset : asked) {
    // Fallback order: an exact match first. For bank 128 the next try is program 0 of bank 128.
    // For other banks it is the same program in bank 0, then bank 0 program 0. For example, a
    // missing bank 8 program 25 becomes bank 0 program 25. When the last fallback misses too,
    // nothing is kept for that request.
    if (mark(preset.bank, preset.program)) continue;
    if (preset.bank == kPercussionBank) {
      mark(kPercussionBank, 0);
    } else if (!mark(0, preset.program)) {
      mark(0, 0);
    }
  }
  return keep;
}

// Which records of the level below the kept headers' zones name (all but its terminal).
template <typename Header>
std::vector<bool> Named(const SoundFont& font, const Level<Header>& level, const std::vector<bool>& keep,
                        std::size_t belowCount) {
  const std::vector<Header>& headers = font.*level.headers;
  const std::vector<Bag>& bags = font.*level.bags;
  // Sized without the level below's terminal record.
  std::vector<bool> named(belowCount - 1, false);
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    // A header's zones end where the next header's zones begin, so the terminal header closes the
    // last range. In the same way, bags[zone + 1] closes each zone's generator range.
    for (std::size_t zone = headers[i].bagIndex; zone < headers[i + 1].bagIndex; ++zone) {
      for (std::size_t g = bags[zone].generatorIndex; g < bags[zone + 1].generatorIndex; ++g) {
        const Generator& generator = (font.*level.generators)[g];
        if (generator.oper == level.referenceOper) named[generator.amount] = true;
      }
    }
  }
  return named;
}

// The new index of each kept record.
std::vector<std::uint16_t> Renumber(const std::vector<bool>& keep) {
  // For example, keep {true, false, true} gives {0, 0, 1}. Dropped records get 0, and no
  // renumbered reference points at one, because keep was built from those same references.
  std::vector<std::uint16_t> index(keep.size(), 0);
  std::size_t next = 0;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (keep[i]) index[i] = Index16(next++);
  }
  return index;
}

// Copies the kept headers with their zones into `cut`, the generators that name records of
// the level below renumbered, and ends the level's tables with terminal records.
template <typename Header>
void CopyLevel(const SoundFont& font, SoundFont& cut, const Level<Header>& level,
               const std::vector<bool>& keep, const std::vector<std::uint16_t>& renumberBelow) {
  const std::vector<Header>& headers = font.*level.headers;
  const std::vector<Bag>& bags = font.*level.bags;
  std::vector<Header>& outHeaders = cut.*level.headers;
  std::vector<Bag>& outBags = cut.*level.bags;
  std::vector<Generator>& outGenerators = cut.*level.generators;
  std::vector<Modulator>& outModulators = cut.*level.modulators;
  // The header's bagIndex is rewritten to where its zones start in the cut's bag table.
  const auto addHeader = [&](Header header) {
    header.bagIndex = Index16(outBags.size());
    outHeaders.push_back(header);
  };
  const auto addBag = [&] {
    // A new bag points at the current ends of the cut's generator and modulator tables, where its
    // zone's records are about to be appended.
    outBags.push_back({Index16(outGenerators.size()), Index16(outModulators.size())});
  };
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    addHeader(headers[i]);
    for (std::size_t zone = headers[i].bagIndex; zone < headers[i + 1].bagIndex; ++zone) {
      addBag();
      for (std::size_t g = bags[zone].generatorIndex; g < bags[zone + 1].generatorIndex; ++g) {
        Generator generator = (font.*level.generators)[g];
        // Only the reference generator changes. All other generators and every modulator are
        // copied as they are.
        if (generator.oper == level.referenceOper) generator.amount = renumberBelow[generator.amount];
        outGenerators.push_back(generator);
      }
      for (std::size_t m = bags[zone].modulatorIndex; m < bags[zone + 1].modulatorIndex; ++m) {
        outModulators.push_back((font.*level.modulators)[m]);
      }
    }
  }
  // Closes the level: the source's terminal header, then a bag pointing one past the last
  // generator and modulator, then zeroed terminal generator and modulator records.
  addHeader(headers.back());
  addBag();
  outGenerators.push_back({});
  outModulators.push_back({});
}

// Adds the samples linked to kept samples, and those linked to them.
void KeepLinkedSamples(const SoundFont& font, std::vector<bool>& keep) {
  // Passes repeat until one adds nothing, so chains of links of any length are followed.
  for (bool added = true; added;) {
    added = false;
    for (std::size_t i = 0; i < keep.size(); ++i) {
      const SampleHeader& sample = font.samples[i];
      if (keep[i] && HasLink(sample) && !keep[sample.link]) {
        keep[sample.link] = true;
        added = true;
      }
    }
  }
}

// Copies the kept samples' points into `cut` and returns, for each sample, how far its
// points moved. Samples whose points overlap are copied as one block; each block is
// followed by kSamplePadPoints zero points. Samples in ROM have no points here.
std::vector<std::int64_t> CopySamplePoints(const SoundFont& font, SoundFont& cut,
                                           const std::vector<bool>& keep) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    // ROM samples are left out of the order, so their shift stays 0 and their offsets stay as they
    // are.
    if (keep[i] && (font.samples[i].type & kRomSample) == 0) order.push_back(i);
  }
  // Sorted by start, then by end, so overlapping samples end up next to one another.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(font.samples[a].start, font.samples[a].end) <
           std::pair(font.samples[b].start, font.samples[b].end);
  });
  const bool lowBytes = !font.sampleLowBytes.empty();
  std::vector<std::int64_t> shift(keep.size(), 0);
  for (std::size_t first = 0; first < order.size();) {
    const std::size_t blockStart = font.samples[order[first]].start;
    std::size_t blockEnd = font.samples[order[first]].end;
    std::size_t last = first + 1;
    // A sample that starts before the block's current end joins the block, which grows to the
    // farthest end. For example, [0,100) and [50,200) form the block [0,200), and a sample at
    // [200,300) starts a new block.
    for (; last < order.size() && font.samples[order[last]].start < blockEnd; ++last) {
      blockEnd = std::max<std::size_t>(blockEnd, font.samples[order[last]].end);
    }
    // The block's new start is the cut's point count before the copy.
    const std::size_t newStart = cut.PointCount();
    // samplePoints holds two entries per point, so points [s,e) are entries 2s to 2e.
    // sampleLowBytes holds one entry per point.
    cut.samplePoints.insert(cut.samplePoints.end(),
                            font.samplePoints.begin() + static_cast<std::ptrdiff_t>(2 * blockStart),
                            font.samplePoints.begin() + static_cast<std::ptrdiff_t>(2 * blockEnd));
    cut.samplePoints.insert(cut.samplePoints.end(), 2 * kSamplePadPoints, 0);
    if (lowBytes) {
      cut.sampleLowBytes.insert(cut.sampleLowBytes.end(),
                                font.sampleLowBytes.begin() + static_cast<std::ptrdiff_t>(blockStart),
                                font.sampleLowBytes.begin() + static_cast<std::ptrdiff_t>(blockEnd));
      cut.sampleLowBytes.insert(cut.sampleLowBytes.end(), kSamplePadPoints, 0);
    }
    for (std::size_t k = first; k < last; ++k) {
      // Every sample in a block moves by the same amount, which keeps their overlaps intact. For
      // example, a block at 1000 placed at 0 gives a shift of -1000.
      shift[order[k]] = static_cast<std::int64_t>(newStart) - static_cast<std::int64_t>(blockStart);
    }
    first = last;
  }
  return shift;
}

// Applies the shift in 64-bit arithmetic and refuses any result below 0 or beyond 32 bits. The
// error names the sample, read up to its first zero character.
std::uint32_t Moved(std::uint32_t point, std::int64_t shift, const SampleHeader& sample) {
  const std::int64_t moved = static_cast<std::int64_t>(point) + shift;
  if (moved < 0 || moved > std::numeric_limits<std::uint32_t>::max()) {
    const auto end = std::find(sample.name.begin(), sample.name.end(), '\0');
    throw SoundFontError("sample '" + std::string(sample.name.begin(), end) +
                         "' has a loop that cannot be placed in the cut sample data");
  }
  return static_cast<std::uint32_t>(moved);
}

void CopySamples(const SoundFont& font, SoundFont& cut, const std::vector<bool>& keep) {
  const std::vector<std::int64_t> shift = CopySamplePoints(font, cut, keep);
  const std::vector<std::uint16_t> renumber = Renumber(keep);
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    SampleHeader sample = font.samples[i];
    sample.start = Moved(sample.start, shift[i], sample);
    sample.end = Moved(sample.end, shift[i], sample);
    sample.loopStart = Moved(sample.loopStart, shift[i], sample);
    sample.loopEnd = Moved(sample.loopEnd, shift[i], sample);
    // A link becomes the linked sample's new index. KeepLinkedSamples guarantees that sample is
    // kept. A sample without a link gets 0.
    sample.link = HasLink(sample) ? renumber[sample.link] : 0;
    cut.samples.push_back(sample);
  }
  // The source's terminal sample header closes the table.
  cut.samples.push_back(font.samples.back());
}

}  // namespace

// The order matters. Each keep set comes from the one above it, and each level's copy needs the
// renumbering of the level below.
SoundFont CutSoundFont(const SoundFont& font, std::span<const audio::TunePreset> asked) {
  const std::vector<bool> presets = PresetsToKeep(font, asked);
  const std::vector<bool> instruments = Named(font, kPresetLevel, presets, font.instruments.size());
  std::vector<bool> samples = Named(font, kInstrumentLevel, instruments, font.samples.size());
  KeepLinkedSamples(font, samples);

  SoundFont cut;
  // The info chunk is carried over unchanged.
  cut.info = font.info;
  CopyLevel(font, cut, kPresetLevel, presets, Renumber(instruments));
  CopyLevel(font, cut, kInstrumentLevel, instruments, Renumber(samples));
  CopySamples(font, cut, samples);
  return cut;
}

}  // namespace soundfont
