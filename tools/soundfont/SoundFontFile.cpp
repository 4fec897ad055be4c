/*
 * Parses a SoundFont 2 RIFF file into a SoundFont and writes one back. ReadLists splits the sfbk
 * form into its INFO, sdta and pdta bodies. ReadChunks walks each list, and ReadTable decodes each
 * fixed-size pdta record with a RecordReader. CheckIndices, CheckReferences and CheckSamples then
 * confirm that zone, generator and sample indices stay inside their tables before the font is
 * returned. Writer emits the same layout and patches each chunk's size in End once its body is
 * written, so Begin and End calls must nest like the chunks they frame.
 */
#include "tools/soundfont/SoundFontFile.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace soundfont {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Stored record sizes, bytes.
constexpr std::size_t kPresetHeaderBytes = 38;
constexpr std::size_t kBagBytes = 4;
constexpr std::size_t kModulatorBytes = 10;
constexpr std::size_t kGeneratorBytes = 4;
constexpr std::size_t kInstrumentHeaderBytes = 22;
constexpr std::size_t kSampleHeaderBytes = 46;
// A four-byte id and a four-byte little-endian size precede each chunk body.
constexpr std::size_t kChunkHeaderBytes = 8;

// Parse and write failures raised in this file leave through here as SoundFontError.
[[noreturn]] void Fail(const std::string& message) { throw SoundFontError(message); }

// A chunk id as text fit for a message.
std::string Printable(Bytes id) {
  std::string text;
  // Bytes outside printable ASCII become '?', so the bytes 'L','I','S',0x01 read as "LIS?".
  for (const std::uint8_t c : id) text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return text;
}

std::string NameText(const Name& name) {
  // A name ends at its first zero, or fills all 20 chars when it has none.
  const auto end = std::find(name.begin(), name.end(), '\0');
  return Printable(Bytes(reinterpret_cast<const std::uint8_t*>(name.data()),
                         static_cast<std::size_t>(end - name.begin())));
}

// Little-endian fields read in order from one record, each read checked against its end.
class RecordReader {
 public:
  explicit RecordReader(Bytes record) : record_(record) {}
  // Reads width bytes with the lowest-addressed one least significant, so 0x34 0x12 at width 2
  // gives 0x1234; widths up to 4 fit the result.
  std::uint32_t Unsigned(int width) {
    Need(static_cast<std::size_t>(width));
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | record_[pos_ + static_cast<std::size_t>(i)];
    pos_ += static_cast<std::size_t>(width);
    return value;
  }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
  std::uint32_t U32() { return Unsigned(4); }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
  template <std::size_t Size>
  std::array<std::uint8_t, Size> Raw() {
    Need(Size);
    std::array<std::uint8_t, Size> out{};
    std::copy_n(record_.begin() + static_cast<std::ptrdiff_t>(pos_), Size, out.begin());
    pos_ += Size;
    return out;
  }
  Name ReadName() {
    const auto raw = Raw<std::tuple_size_v<Name>>();
    Name name{};
    std::transform(raw.begin(), raw.end(), name.begin(), [](std::uint8_t c) { return static_cast<char>(c); });
    return name;
  }

 private:
  void Need(std::size_t count) const {
    // Compares against the bytes left instead of pos_ + count, so a large count cannot wrap past
    // the check; pos_ never passes the record's end.
    if (count > record_.size() - pos_) Fail("a record is cut short");
  }
  Bytes record_;
  std::size_t pos_ = 0;
};

// Callers first check that four bytes lie at `at`.
std::uint32_t ReadU32(Bytes bytes, std::size_t at) { return RecordReader(bytes.subspan(at, 4)).U32(); }

struct Chunk {
  std::string id;
  Bytes body;
};

// The chunks that fill `bytes` one after another; `where` names the enclosing list.
std::vector<Chunk> ReadChunks(Bytes bytes, const std::string& where) {
  std::vector<Chunk> chunks;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Fewer than eight trailing bytes cannot hold a header, so they are refused, not ignored.
    if (bytes.size() - pos < kChunkHeaderBytes) Fail(where + ": a chunk header is cut short");
    Chunk chunk;
    chunk.id = Printable(bytes.subspan(pos, 4));
    const std::uint32_t size = ReadU32(bytes, pos + 4);
    pos += kChunkHeaderBytes;
    // Comparing with the bytes remaining keeps a size near 2^32 from wrapping the sum.
    if (size > bytes.size() - pos) Fail(where + ": chunk '" + chunk.id + "' runs past the end of its list");
    chunk.body = bytes.subspan(pos, size);
    pos += size;
    // An odd body at pos 8 with size 5 ends at 13, and pos moves to 14. The pad is skipped only
    // when present, so a list that ends right after an odd body is accepted.
    if (size % 2 == 1 && pos < bytes.size()) ++pos;  // the pad byte after an odd size
    chunks.push_back(chunk);
  }
  return chunks;
}

// The one chunk with this id, or nullptr when there is none; two are refused.
const Chunk* FindChunk(const std::vector<Chunk>& chunks, std::string_view id, const std::string& where) {
  // The scan goes on past the first match so that a second chunk with the same id is caught.
  const Chunk* found = nullptr;
  for (const Chunk& chunk : chunks) {
    if (chunk.id != id) continue;
    if (found) Fail(where + " has two '" + std::string(id) + "' chunks");
    found = &chunk;
  }
  return found;
}

const Chunk& RequireChunk(const std::vector<Chunk>& chunks, std::string_view id, const std::string& where) {
  const Chunk* chunk = FindChunk(chunks, id, where);
  if (!chunk) Fail(where + " has no '" + std::string(id) + "' chunk");
  return *chunk;
}

// The bodies of the form's three lists, after their type tags.
struct Lists {
  Bytes info;
  Bytes sampleData;
  Bytes presetData;
};

Lists ReadLists(Bytes bytes) {
  // Twelve bytes: the RIFF id, its size and the form type.
  if (bytes.size() < 12) Fail("too short for a RIFF header");
  if (Printable(bytes.first(4)) != "RIFF") Fail("not a RIFF file");
  const std::uint32_t size = ReadU32(bytes, 4);
  // The declared size counts from byte 8; bytes after it are ignored.
  if (size > bytes.size() - kChunkHeaderBytes) Fail("the file is shorter than its RIFF header says");
  // The size must cover the four-byte form type before size - 4 is taken.
  if (size < 4 || Printable(bytes.subspan(8, 4)) != "sfbk") Fail("not a SoundFont (no 'sfbk' form)");
  std::vector<Chunk> lists;
  // Top-level chunks other than LIST are skipped; each list's first four bytes become its id so it
  // can be found by type.
  for (const Chunk& chunk : ReadChunks(bytes.subspan(12, size - 4), "the file")) {
    if (chunk.id != "LIST") continue;
    if (chunk.body.size() < 4) Fail("a LIST chunk without its type");
    lists.push_back({Printable(chunk.body.first(4)), chunk.body.subspan(4)});
  }
  const auto body = [&](std::string_view type) {
    const auto count =
        std::count_if(lists.begin(), lists.end(), [&](const Chunk& list) { return list.id == type; });
    // Exactly one list of each type is required.
    if (count != 1) Fail((count == 0 ? "no '" : "two '") + std::string(type) + "' lists");
    return std::find_if(lists.begin(), lists.end(), [&](const Chunk& list) { return list.id == type; })->body;
  };
  return {body("INFO"), body("sdta"), body("pdta")};
}

// One table of pdta: a whole number of records, the terminal one at least.
template <typename Decode>
auto ReadTable(const std::vector<Chunk>& pdta, std::string_view id, std::size_t recordBytes, Decode decode) {
  const Bytes body = RequireChunk(pdta, id, "pdta").body;
  const std::string name(id);
  // A partial last record is refused before decoding, so each RecordReader gets exactly
  // recordBytes bytes.
  if (body.size() % recordBytes != 0) Fail("'" + name + "' is not a whole number of records");
  if (body.empty()) Fail("'" + name + "' lacks its terminal record");
  // The element type is whatever decode returns, so one template builds all nine tables.
  std::vector<decltype(decode(std::declval<RecordReader&>()))> records;
  records.reserve(body.size() / recordBytes);
  for (std::size_t at = 0; at < body.size(); at += recordBytes) {
    RecordReader reader(body.subspan(at, recordBytes));
    records.push_back(decode(reader));
  }
  return records;
}

// Name, program, bank and bag index, then three 32-bit values: 20 + 3*2 + 3*4 = 38 bytes,
// kPresetHeaderBytes.
PresetHeader DecodePresetHeader(RecordReader& in) {
  PresetHeader preset;
  preset.name = in.ReadName();
  preset.program = in.U16();
  preset.bank = in.U16();
  preset.bagIndex = in.U16();
  preset.library = in.U32();
  preset.genre = in.U32();
  preset.morphology = in.U32();
  return preset;
}

// A 20-byte name and a 16-bit bag index make the 22 bytes of kInstrumentHeaderBytes.
InstrumentHeader DecodeInstrumentHeader(RecordReader& in) {
  InstrumentHeader instrument;
  instrument.name = in.ReadName();
  instrument.bagIndex = in.U16();
  return instrument;
}

Bag DecodeBag(RecordReader& in) {
  Bag bag;
  bag.generatorIndex = in.U16();
  bag.modulatorIndex = in.U16();
  return bag;
}

Generator DecodeGenerator(RecordReader& in) {
  Generator generator;
  generator.oper = in.U16();
  generator.amount = in.U16();
  return generator;
}

// Modulators are copied as bytes and never interpreted.
Modulator DecodeModulator(RecordReader& in) { return in.Raw<kModulatorBytes>(); }

// 20 + 5*4 + 1 + 1 + 2 + 2 = 46 bytes, kSampleHeaderBytes.
SampleHeader DecodeSampleHeader(RecordReader& in) {
  SampleHeader sample;
  sample.name = in.ReadName();
  sample.start = in.U32();
  sample.end = in.U32();
  sample.loopStart = in.U32();
  sample.loopEnd = in.U32();
  sample.sampleRate = in.U32();
  sample.originalPitch = in.U8();
  sample.pitchCorrection = static_cast<std::int8_t>(in.U8());
  sample.link = in.U16();
  sample.type = in.U16();
  return sample;
}

// Indices into a following table: never decreasing, and all inside it.
template <typename Record, typename Index>
void CheckIndices(const std::vector<Record>& records, Index index, std::size_t targetCount,
                  const std::string& table, const std::string& target) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Each header's zones run to the next header's index, so a decrease would give a negative
    // count. Equal indices are allowed and mean an empty span.
    if (i > 0 && index(records[i]) < index(records[i - 1])) {
      Fail("'" + table + "' record " + std::to_string(i) + ": its '" + target + "' index goes backwards");
    }
    // The terminal record's index is checked too, so every span ends inside its target table.
    if (index(records[i]) >= targetCount) {
      Fail("'" + table + "' record " + std::to_string(i) + ": its '" + target + "' index lies outside '" +
           target + "'");
    }
  }
}

// Generators that name a record of another table name one before its terminal record.
void CheckReferences(const std::vector<Generator>& generators, std::uint16_t oper, std::size_t targetCount,
                     const std::string& table, const std::string& target) {
  for (std::size_t i = 0; i < generators.size(); ++i) {
    // The amount must be below targetCount - 1, so it never names the terminal record. With 5
    // instrument records (4 plus the terminal one), amounts 0 to 3 pass and 4 fails.
    if (generators[i].oper == oper && generators[i].amount + std::size_t{1} >= targetCount) {
      Fail("'" + table + "' record " + std::to_string(i) + " names '" + target + "' record " +
           std::to_string(generators[i].amount) + ", which does not exist");
    }
  }
}

void CheckSamples(const SoundFont& font) {
  const std::size_t points = font.PointCount();
  // The loop stops before the terminal sample header, whose fields are not checked.
  for (std::size_t i = 0; i + 1 < font.samples.size(); ++i) {
    const SampleHeader& sample = font.samples[i];
    const std::string name = "sample " + std::to_string(i) + " ('" + NameText(sample.name) + "')";
    // ROM samples are not bounds-checked against the points read.
    if ((sample.type & kRomSample) == 0) {
      if (sample.start > sample.end) Fail(name + " ends before it starts");
      // end is one past the last point, so end equal to the point count is allowed.
      if (sample.end > points) Fail(name + " runs past the end of the sample data");
    }
    // Same bound as CheckReferences: a link may not name the terminal sample header.
    if (HasLink(sample) && sample.link + std::size_t{1} >= font.samples.size()) {
      Fail(name + " is linked to sample " + std::to_string(sample.link) + ", which does not exist");
    }
  }
}

void CheckInfo(Bytes info) {
  const std::vector<Chunk> chunks = ReadChunks(info, "INFO");
  // Only ifil is looked at; the rest of INFO is kept by the caller as raw bytes.
  if (RequireChunk(chunks, "ifil", "INFO").body.size() != 4) Fail("INFO: 'ifil' is not a version number");
}

// Little-endian output with chunks whose sizes are filled in when they end.
class Writer {
 public:
  // Lowest byte first, the inverse of RecordReader::Unsigned.
  void Unsigned(std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void U16(std::uint16_t value) { Unsigned(value, 2); }
  void U32(std::uint32_t value) { Unsigned(value, 4); }
  void Raw(Bytes bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void WriteName(const Name& name) {
    for (char c : name) out_.push_back(static_cast<std::uint8_t>(c));
  }
  // Starts a chunk and returns where its size goes; a list also gets its type.
  std::size_t Begin(std::string_view id, std::string_view listType = {}) {
    Raw(Bytes(reinterpret_cast<const std::uint8_t*>(id.data()), id.size()));
    // The size is written as zero here and patched by End.
    const std::size_t sizeAt = out_.size();
    U32(0);
    Raw(Bytes(reinterpret_cast<const std::uint8_t*>(listType.data()), listType.size()));
    return sizeAt;
  }
  void End(std::size_t sizeAt) {
    // Size is everything after the four size bytes, list type included. A LIST with type INFO and
    // 10 body bytes gets size 14.
    const std::size_t size = out_.size() - sizeAt - 4;
    if (size > std::numeric_limits<std::uint32_t>::max()) Fail("the SoundFont would be too large");
    for (int i = 0; i < 4; ++i)
      out_[sizeAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    // The pad byte is added after the size is patched, so this chunk's size leaves it out while an
    // enclosing chunk's End counts it, as ReadChunks expects.
    if (size % 2 == 1) out_.push_back(0);
  }
  template <typename Record, typename Encode>
  void Table(std::string_view id, const std::vector<Record>& records, Encode encode) {
    // Each table is one chunk, and the records must already end with their terminal record.
    const std::size_t at = Begin(id);
    for (const Record& record : records) encode(*this, record);
    End(at);
  }
  // Moves the buffer out, so this is the last call made on the Writer.
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

void EncodeBag(Writer& out, const Bag& bag) {
  out.U16(bag.generatorIndex);
  out.U16(bag.modulatorIndex);
}

void EncodeGenerator(Writer& out, const Generator& generator) {
  out.U16(generator.oper);
  out.U16(generator.amount);
}

void EncodeModulator(Writer& out, const Modulator& modulator) { out.Raw(modulator); }

}  // namespace

SoundFont ReadSoundFont(std::span<const std::uint8_t> bytes) {
  const Lists lists = ReadLists(bytes);
  SoundFont font;
  // INFO is checked for its ifil chunk and then kept whole, sub-chunk headers included.
  CheckInfo(lists.info);
  font.info.assign(lists.info.begin(), lists.info.end());

  const std::vector<Chunk> sdta = ReadChunks(lists.sampleData, "sdta");
  const Bytes points = RequireChunk(sdta, "smpl", "sdta").body;
  // Points are 16 bits each, so an odd byte count is refused.
  if (points.size() % 2 != 0) Fail("'smpl' ends in half a sample point");
  font.samplePoints.assign(points.begin(), points.end());
  // Low bytes are kept only when there is one per point; otherwise sampleLowBytes stays empty and
  // no sm24 is written back.
  if (const Chunk* low = FindChunk(sdta, "sm24", "sdta"); low && low->body.size() == font.PointCount()) {
    font.sampleLowBytes.assign(low->body.begin(), low->body.end());
  }

  const std::vector<Chunk> pdta = ReadChunks(lists.presetData, "pdta");
  // FindChunk searches by id, so pdta tables may appear in any order, but each must appear exactly
  // once.
  font.presets = ReadTable(pdta, "phdr", kPresetHeaderBytes, DecodePresetHeader);
  font.presetBags = ReadTable(pdta, "pbag", kBagBytes, DecodeBag);
  font.presetModulators = ReadTable(pdta, "pmod", kModulatorBytes, DecodeModulator);
  font.presetGenerators = ReadTable(pdta, "pgen", kGeneratorBytes, DecodeGenerator);
  font.instruments = ReadTable(pdta, "inst", kInstrumentHeaderBytes, DecodeInstrumentHeader);
  font.instrumentBags = ReadTable(pdta, "ibag", kBagBytes, DecodeBag);
  font.instrumentModulators = ReadTable(pdta, "imod", kModulatorBytes, DecodeModulator);
  font.instrumentGenerators = ReadTable(pdta, "igen", kGeneratorBytes, DecodeGenerator);
  font.samples = ReadTable(pdta, "shdr", kSampleHeaderBytes, DecodeSampleHeader);

  // Preset and instrument headers both have bagIndex, so one lambda serves both.
  const auto bagIndex = [](const auto& header) { return header.bagIndex; };
  const auto generatorIndex = [](const Bag& bag) { return bag.generatorIndex; };
  const auto modulatorIndex = [](const Bag& bag) { return bag.modulatorIndex; };
  // Indices are checked level by level: headers into bags, and bags into generators and
  // modulators.
  CheckIndices(font.presets, bagIndex, font.presetBags.size(), "phdr", "pbag");
  CheckIndices(font.presetBags, generatorIndex, font.presetGenerators.size(), "pbag", "pgen");
  CheckIndices(font.presetBags, modulatorIndex, font.presetModulators.size(), "pbag", "pmod");
  CheckIndices(font.instruments, bagIndex, font.instrumentBags.size(), "inst", "ibag");
  CheckIndices(font.instrumentBags, generatorIndex, font.instrumentGenerators.size(), "ibag", "igen");
  CheckIndices(font.instrumentBags, modulatorIndex, font.instrumentModulators.size(), "ibag", "imod");
  // Then the references across levels: preset zones naming instruments, and instrument zones
  // naming samples.
  CheckReferences(font.presetGenerators, kInstrumentGenerator, font.instruments.size(), "pgen", "inst");
  CheckReferences(font.instrumentGenerators, kSampleIdGenerator, font.samples.size(), "igen", "shdr");
  // Sample bounds come last, once samples and samplePoints are both filled.
  CheckSamples(font);
  return font;
}

std::vector<std::uint8_t> WriteSoundFont(const SoundFont& font) {
  Writer out;
  // The RIFF chunk encloses everything, so its End comes last and its size covers all three lists.
  const std::size_t riff = out.Begin("RIFF", "sfbk");

  const std::size_t info = out.Begin("LIST", "INFO");
  out.Raw(font.info);
  out.End(info);

  const std::size_t sdta = out.Begin("LIST", "sdta");
  const std::size_t smpl = out.Begin("smpl");
  out.Raw(font.samplePoints);
  out.End(smpl);
  // sm24 is written only when low bytes were kept, matching what ReadSoundFont accepts.
  if (!font.sampleLowBytes.empty()) {
    const std::size_t sm24 = out.Begin("sm24");
    out.Raw(font.sampleLowBytes);
    out.End(sm24);
  }
  out.End(sdta);

  const std::size_t pdta = out.Begin("LIST", "pdta");
  // Tables are written in a fixed order: phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr.
  out.Table("phdr", font.presets, [](Writer& w, const PresetHeader& preset) {
    w.WriteName(preset.name);
    w.U16(preset.program);
    w.U16(preset.bank);
    w.U16(preset.bagIndex);
    w.U32(preset.library);
    w.U32(preset.genre);
    w.U32(preset.morphology);
  });
  out.Table("pbag", font.presetBags, EncodeBag);
  out.Table("pmod", font.presetModulators, EncodeModulator);
  out.Table("pgen", font.presetGenerators, EncodeGenerator);
  out.Table("inst", font.instruments, [](Writer& w, const InstrumentHeader& instrument) {
    w.WriteName(instrument.name);
    w.U16(instrument.bagIndex);
  });
  out.Table("ibag", font.instrumentBags, EncodeBag);
  out.Table("imod", font.instrumentModulators, EncodeModulator);
  out.Table("igen", font.instrumentGenerators, EncodeGenerator);
  out.Table("shdr", font.samples, [](Writer& w, const SampleHeader& sample) {
    w.WriteName(sample.name);
    w.U32(sample.start);
    w.U32(sample.end);
    w.U32(sample.loopStart);
    w.U32(sample.loopEnd);
    w.U32(sample.sampleRate);
    // Writer has no U8, so the two one-byte fields go through Unsigned with width 1.
    w.Unsigned(sample.originalPitch, 1);
    w.Unsigned(static_cast<std::uint8_t>(sample.pitchCorrection), 1);
    w.U16(sample.link);
    w.U16(sample.type);
  });
  out.End(pdta);

  out.End(riff);
  return out.Take();
}

}  // namespace soundfont
