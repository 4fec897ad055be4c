/*
 * Compiles a plain-text score into a Standard MIDI File. ParseScore reads the text line by line
 * into a Score: global settings and voice definitions, named sections whose voice lines
 * AddVoiceLine and AddItem expand bar by bar into timed Notes, and one song line that lists
 * sections in play order. WriteMidi lays the song's sections end to end. It writes a conductor
 * track with title, tempo and time signature, then one track per voice with its program,
 * controller settings and notes, each sorted and delta-timed by WriteTrack. Tempo and time must be
 * given before any voice line, and ticks before any section, because bar lengths are computed from
 * them as lines are read.
 */
#include "tools/tune/TuneScore.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>

namespace tune {
namespace {

// Channel 10, counted from 1, is the General MIDI percussion channel; voices on it name drums
// instead of pitches.
constexpr int kPercussionChannel = 10;

// One voice's settings: fields its voice line does not name keep these defaults, while channel
// must be given, since ParseVoice refuses 0.
struct Voice {
  std::string name;
  int channel = 0;  // 1-16
  int program = 0;  // 1-128, 0 when none is given
  int volume = 100;
  int pan = 64;
  int velocity = 90;
  // Percent of each note's written length that sounds; at 90 a 240-tick eighth sounds for 216
  // ticks.
  int gate = 90;
  int reverb = 40;
};

struct Note {
  std::uint32_t start = 0;   // ticks from the start of the section
  std::uint32_t length = 0;  // sounding ticks
  int key = 0;
  int velocity = 0;
};

// ticks grows as items are added, so it is also the start tick of the next item.
struct VoicePart {
  std::vector<Note> notes;
  std::uint32_t ticks = 0;  // total length written, rests included
};

struct Section {
  int line = 0;
  std::map<std::string, VoicePart> parts;  // by voice name
};

struct Score {
  std::string title;
  int tempo = 0;
  int beats = 0;
  int beatUnit = 0;
  int ticksPerQuarter = 480;
  std::vector<Voice> voices;
  // Song holds section names in play order, and a name may repeat; sections it does not name are
  // never written.
  std::map<std::string, Section> sections;
  std::vector<std::string> song;
};

// Splits on any whitespace by stream extraction; blank text gives no words.
std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Strips carriage returns as well, so text with CRLF line ends reads the same.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A '#' starts a comment at the start of a line or after a blank; elsewhere it is a sharp.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A '#' right after a letter, as in c#4, stays part of the word.
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

// Accepts only text that is wholly a decimal int: "12x", "" and "+5" all give nullopt.
std::optional<int> ToInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Both bounds are inclusive; `what` names the setting in the message.
int IntIn(std::string_view text, int low, int high, int line, const std::string& what) {
  const std::optional<int> value = ToInt(text);
  if (!value || *value < low || *value > high) {
    throw ScoreError(line, what + " must be a number from " + std::to_string(low) + " to " +
                               std::to_string(high) + ", not '" + std::string(text) + "'");
  }
  return *value;
}

const std::map<std::string, int>& DrumKeys() {
  // Built once on first use; a drum voice looks its words up here instead of parsing pitches.
  static const std::map<std::string, int> kEys{
      {"kick", 36},   {"rim", 37},        {"snare", 38},        {"clap", 39},
      {"hat", 42},    {"pedalhat", 44},   {"openhat", 46},      {"crash", 49},
      {"ride", 51},   {"tambourine", 54}, {"cowbell", 56},      {"maracas", 70},
      {"woodhi", 76}, {"woodlo", 77},     {"mutetriangle", 80}, {"triangle", 81},
  };
  return kEys;
}

int PitchKey(std::string_view pitch, bool percussion, int line) {
  if (percussion) {
    const auto found = DrumKeys().find(std::string(pitch));
    if (found == DrumKeys().end()) throw ScoreError(line, "unknown drum '" + std::string(pitch) + "'");
    return found->second;
  }
  // Semitones above c within an octave, indexed from 'a', so 'a' gives 9 and 'c' gives 0.
  static constexpr int kLetterSteps[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  // A pitch needs at least a letter and an octave.
  if (pitch.size() < 2 || pitch[0] < 'a' || pitch[0] > 'g') {
    throw ScoreError(line, "bad pitch '" + std::string(pitch) + "'");
  }
  int key = kLetterSteps[pitch[0] - 'a'];
  std::size_t at = 1;
  // An accidental is taken only when more follows it, so "b4" is b in octave 4 and "bb4" is b
  // flat.
  if (pitch.size() > 2 && (pitch[1] == '#' || pitch[1] == 'b')) {
    key += pitch[1] == '#' ? 1 : -1;
    at = 2;
  }
  const std::optional<int> octave = ToInt(pitch.substr(at));
  if (!octave || *octave < 0 || *octave > 9)
    throw ScoreError(line, "bad octave in '" + std::string(pitch) + "'");
  // Octave n starts at key (n+1)*12, so c4 = 60 and a4 = 9 + 60 = 69.
  key += (*octave + 1) * 12;
  // Octave 9 can pass 127: g#9 gives 8 + 120 = 128 and is refused.
  if (key < 0 || key > 127) throw ScoreError(line, "pitch out of range: '" + std::string(pitch) + "'");
  return key;
}

// Appends one bar item (chord, note or rest) to the part.
void AddItem(VoicePart& part, const Voice& voice, std::string_view item, int ticksPerQuarter, int line) {
  // An item is pitches, '/', a division, then optionally '.' and '!'.
  const std::size_t slash = item.find('/');
  if (slash == std::string_view::npos)
    throw ScoreError(line, "missing '/length' in '" + std::string(item) + "'");
  std::string_view pitches = item.substr(0, slash);
  std::string_view length = item.substr(slash + 1);
  bool accent = false;
  // The accent is stripped before the dot, so "c4/8.!" is a dotted accented eighth, while in
  // "c4/8!." the '!' stays in the length and fails ToInt.
  if (!length.empty() && length.back() == '!') {
    accent = true;
    length.remove_suffix(1);
  }
  bool dotted = false;
  if (!length.empty() && length.back() == '.') {
    dotted = true;
    length.remove_suffix(1);
  }
  const std::optional<int> division = ToInt(length);
  static constexpr int kDivisions[] = {1, 2, 4, 8, 16, 32};
  if (!division ||
      std::find(std::begin(kDivisions), std::end(kDivisions), *division) == std::end(kDivisions)) {
    throw ScoreError(line, "bad length in '" + std::string(item) + "'");
  }
  // A whole note is four quarters: at 480 ticks per quarter, /8 gives 240 ticks and a dotted /8
  // gives 360.
  std::uint32_t ticks = static_cast<std::uint32_t>(ticksPerQuarter * 4 / *division);
  if (dotted) ticks += ticks / 2;

  // An item of just "r" is a rest: it advances time and adds no notes.
  if (pitches != "r") {
    const bool percussion = voice.channel == kPercussionChannel;
    const int velocity = std::min(127, voice.velocity + (accent ? 20 : 0));
    // Gate shortens only the sounding length, never below one tick; the item still takes all its
    // ticks.
    const std::uint32_t sounding =
        std::max<std::uint32_t>(1, ticks * static_cast<std::uint32_t>(voice.gate) / 100);
    // Chord members joined by '+' all start at the same tick with the same length and velocity.
    while (true) {
      const std::size_t plus = pitches.find('+');
      const std::string_view pitch = pitches.substr(0, plus);
      part.notes.push_back({part.ticks, sounding, PitchKey(pitch, percussion, line), velocity});
      if (plus == std::string_view::npos) break;
      pitches.remove_prefix(plus + 1);
    }
  }
  part.ticks += ticks;
}

void AddVoiceLine(Score& score, Section& section, std::string_view head, std::string_view body, int line) {
  const std::vector<std::string> words = SplitBlanks(head);
  if (words.empty() || words.size() > 2) throw ScoreError(line, "expected 'VOICE:' or 'VOICE xN:'");
  int repeat = 1;
  if (words.size() == 2) {
    if (words[1].size() < 2 || words[1][0] != 'x') throw ScoreError(line, "expected a repeat like 'x4'");
    repeat = IntIn(std::string_view(words[1]).substr(1), 1, 64, line, "repeat count");
  }
  const auto voice = std::find_if(score.voices.begin(), score.voices.end(),
                                  [&](const Voice& v) { return v.name == words[0]; });
  if (voice == score.voices.end()) throw ScoreError(line, "unknown voice '" + words[0] + "'");

  // The bar length comes from the time signature: 4/4 at 480 gives 1920 ticks, 6/8 gives 480*4*6/8
  // = 1440.
  const std::uint32_t barTicks =
      static_cast<std::uint32_t>(score.ticksPerQuarter * 4 * score.beats / score.beatUnit);
  // Bars are separated by '|'; a bar list may also start or end with one.
  std::vector<std::string_view> bars;
  for (std::string_view rest = Trim(body);;) {
    const std::size_t bar = rest.find('|');
    bars.push_back(Trim(rest.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  // A leading or trailing '|' leaves an empty bar, which is dropped. An empty body stays a single
  // empty bar, and that bar then fails the length check.
  if (bars.size() > 1 && bars.front().empty()) bars.erase(bars.begin());
  if (bars.size() > 1 && bars.back().empty()) bars.pop_back();

  // The part is created on first use, so a second line for the same voice in one section continues
  // where the first ended.
  VoicePart& part = section.parts[voice->name];
  // The whole bar list repeats, so x4 on a line of two bars gives eight bars.
  for (int r = 0; r < repeat; ++r) {
    for (std::size_t b = 0; b < bars.size(); ++b) {
      const std::uint32_t barStart = part.ticks;
      for (const std::string& item : SplitBlanks(bars[b])) {
        AddItem(part, *voice, item, score.ticksPerQuarter, line);
      }
      // Each bar must fill exactly one bar's ticks, so a note cannot run across a bar line.
      if (part.ticks - barStart != barTicks) {
        std::ostringstream message;
        message << "bar " << b + 1 << " of voice '" << voice->name << "' lasts " << part.ticks - barStart
                << " ticks instead of " << barTicks;
        throw ScoreError(line, message.str());
      }
    }
  }
}

Voice ParseVoice(const std::vector<std::string>& words, const Score& score, int line) {
  // Words are "voice", the name, then key-value pairs, so the count must be even.
  if (words.size() < 2 || words.size() % 2 != 0)
    throw ScoreError(line, "expected 'voice NAME channel C ...'");
  Voice voice;
  voice.name = words[1];
  for (const Voice& other : score.voices) {
    if (other.name == voice.name) throw ScoreError(line, "voice '" + voice.name + "' defined twice");
  }
  for (std::size_t i = 2; i + 1 < words.size(); i += 2) {
    const std::string& key = words[i];
    const std::string& value = words[i + 1];
    if (key == "channel")
      voice.channel = IntIn(value, 1, 16, line, "channel");
    else if (key == "program")
      voice.program = IntIn(value, 1, 128, line, "program");
    else if (key == "volume")
      voice.volume = IntIn(value, 0, 127, line, "volume");
    else if (key == "pan")
      voice.pan = IntIn(value, 0, 127, line, "pan");
    else if (key == "velocity")
      voice.velocity = IntIn(value, 1, 127, line, "velocity");
    else if (key == "gate")
      voice.gate = IntIn(value, 1, 100, line, "gate");
    else if (key == "reverb")
      voice.reverb = IntIn(value, 0, 127, line, "reverb");
    else
      throw ScoreError(line, "unknown voice setting '" + key + "'");
  }
  // A channel is required, and 0 marks one that was never given.
  if (voice.channel == 0) throw ScoreError(line, "voice '" + voice.name + "' needs a channel");
  // One voice per channel, so program and controller messages of two voices never share a channel.
  for (const Voice& other : score.voices) {
    if (other.channel == voice.channel) throw ScoreError(line, "channel used by two voices");
  }
  return voice;
}

Score ParseScore(std::string_view source) {
  Score score;
  Section* open = nullptr;
  std::string openName;
  int songLine = 0;
  int lineNumber = 0;
  // lineNumber counts from 1 and is carried into every ScoreError.
  while (!source.empty()) {
    const std::size_t newline = source.find('\n');
    std::string_view line = source.substr(0, newline);
    source.remove_prefix(newline == std::string_view::npos ? source.size() : newline + 1);
    ++lineNumber;
    line = Trim(WithoutComment(line));
    if (line.empty()) continue;

    // Any line with a colon is the song line or a voice line; other lines start with a keyword.
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view head = Trim(line.substr(0, colon));
      const std::string_view body = line.substr(colon + 1);
      if (head == "song") {
        if (open) throw ScoreError(lineNumber, "song inside a section");
        if (songLine != 0) throw ScoreError(lineNumber, "song given twice");
        score.song = SplitBlanks(body);
        songLine = lineNumber;
        continue;
      }
      // Voice lines need an open section and the tempo and time already set, because bar lengths
      // depend on the time.
      if (!open) throw ScoreError(lineNumber, "notes outside a section");
      if (score.tempo == 0 || score.beats == 0)
        throw ScoreError(lineNumber, "tempo and time must come first");
      AddVoiceLine(score, *open, head, body, lineNumber);
      continue;
    }

    const std::vector<std::string> words = SplitBlanks(line);
    const std::string& keyword = words[0];
    if (keyword == "end" && words.size() == 1) {
      if (!open) throw ScoreError(lineNumber, "'end' without a section");
      open = nullptr;
    } else if (open) {
      throw ScoreError(lineNumber, "unexpected '" + keyword + "' inside section '" + openName + "'");
    } else if (keyword == "section" && words.size() == 2) {
      if (score.sections.count(words[1]))
        throw ScoreError(lineNumber, "section '" + words[1] + "' defined twice");
      openName = words[1];
      // `open` points into the map; std::map keeps element addresses stable as later sections are
      // inserted.
      open = &score.sections[openName];
      open->line = lineNumber;
    } else if (keyword == "title" && words.size() >= 2) {
      // Takes the whole rest of the line after the keyword, so a title keeps its inner spaces.
      score.title = std::string(Trim(line.substr(5)));
    } else if (keyword == "tempo" && words.size() == 2) {
      score.tempo = IntIn(words[1], 20, 400, lineNumber, "tempo");
    } else if (keyword == "ticks" && words.size() == 2) {
      // Ticks must come before the sections, since bars already read were measured with the old
      // value.
      if (!score.sections.empty()) throw ScoreError(lineNumber, "ticks must come before the sections");
      score.ticksPerQuarter = IntIn(words[1], 24, 960, lineNumber, "ticks");
    } else if (keyword == "time" && words.size() == 2) {
      const std::size_t slash = words[1].find('/');
      if (slash == std::string::npos) throw ScoreError(lineNumber, "expected 'time N/D'");
      score.beats = IntIn(std::string_view(words[1]).substr(0, slash), 1, 16, lineNumber, "beats");
      score.beatUnit = IntIn(std::string_view(words[1]).substr(slash + 1), 1, 16, lineNumber, "beat unit");
      // x & (x-1) is zero only for powers of two: 8 & 7 = 0 passes, while 6 & 5 = 4 is refused.
      if (score.beatUnit & (score.beatUnit - 1))
        throw ScoreError(lineNumber, "beat unit must be a power of two");
    } else if (keyword == "voice") {
      score.voices.push_back(ParseVoice(words, score, lineNumber));
    } else {
      throw ScoreError(lineNumber, "cannot read '" + std::string(line) + "'");
    }
  }
  // After the last line, the section must be closed and there must be a song line naming only
  // defined sections.
  if (open) throw ScoreError(lineNumber, "section '" + openName + "' has no 'end'");
  if (songLine == 0) throw ScoreError(lineNumber, "no song line");
  if (score.song.empty()) throw ScoreError(songLine, "the song plays no section");
  for (const std::string& name : score.song) {
    if (!score.sections.count(name)) throw ScoreError(songLine, "song names unknown section '" + name + "'");
  }
  return score;
}

// ---- Writing the file ------------------------------------------------------------------

class Bytes {
 public:
  void Byte(int b) { out_.push_back(static_cast<std::uint8_t>(b)); }
  // Most significant byte first, as MIDI stores numbers.
  void Be(std::uint32_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) Byte(static_cast<int>((value >> shift) & 0xFF));
  }
  // MIDI variable-length quantity: 7 bits per byte, most significant group first, 0x80 on every
  // byte but the last; 200 becomes 0x81 0x48. Five groups cover 32 bits.
  void Vlq(std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
      groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
      value >>= 7;
    } while (value != 0);
    while (count > 1) Byte(groups[--count] | 0x80);
    Byte(groups[0]);
  }
  void Text(std::string_view s) {
    for (const char c : s) Byte(static_cast<unsigned char>(c));
  }
  std::vector<std::uint8_t>& Data() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

struct Event {
  std::uint32_t tick;
  int order;  // at the same tick: settings, then note-offs, then note-ons
  std::vector<std::uint8_t> message;
};

void WriteTrack(Bytes& file, std::vector<Event> events, std::uint32_t endTick) {
  // Note-offs sort before note-ons at the same tick, so a repeated key is released before it is
  // struck again. Stable sorting keeps events with equal tick and order, such as the tick-0
  // settings, in the order they were pushed.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  Bytes track;
  std::uint32_t now = 0;
  for (const Event& event : events) {
    // Each event is stored as the ticks since the previous one.
    track.Vlq(event.tick - now);
    now = event.tick;
    for (const std::uint8_t b : event.message) track.Byte(b);
  }
  // The end-of-track event goes at endTick, so every track lasts as long as the song.
  track.Vlq(endTick - now);
  track.Byte(0xFF);
  track.Byte(0x2F);
  track.Byte(0x00);
  file.Text("MTrk");
  file.Be(static_cast<std::uint32_t>(track.Data().size()), 4);
  for (const std::uint8_t b : track.Data()) file.Byte(b);
}

// Builds a meta event at tick 0: the type, the text length as a variable-length quantity, then the
// raw text.
Event MetaText(int type, std::string_view text) {
  Event event{0, 0, {0xFF, static_cast<std::uint8_t>(type)}};
  Bytes length;
  length.Vlq(static_cast<std::uint32_t>(text.size()));
  event.message.insert(event.message.end(), length.Data().begin(), length.Data().end());
  event.message.insert(event.message.end(), text.begin(), text.end());
  return event;
}

std::vector<std::uint8_t> WriteMidi(const Score& score) {
  // Each section played gets the start tick where the previous one ended. For sections of 1920 and
  // 3840 ticks, starts are 0 and 1920 and the song lasts 5760 ticks.
  std::uint32_t songTicks = 0;
  std::vector<std::pair<std::uint32_t, const Section*>> placed;  // start tick of each section played
  for (const std::string& name : score.song) {
    const Section& section = score.sections.at(name);
    std::uint32_t length = 0;
    for (const auto& [voice, part] : section.parts) {
      // All parts in a section must have the same length, and that length places the next section.
      if (length != 0 && part.ticks != length) {
        throw ScoreError(section.line, "voices of section '" + name + "' differ in length");
      }
      length = part.ticks;
    }
    // A section with no voice lines has no length and is refused.
    if (length == 0) throw ScoreError(section.line, "section '" + name + "' is empty");
    placed.emplace_back(songTicks, &section);
    songTicks += length;
  }

  Bytes file;
  // Header: format 1, one track per voice plus the conductor track, with ticks per quarter as the
  // time division.
  file.Text("MThd");
  file.Be(6, 4);
  file.Be(1, 2);
  file.Be(static_cast<std::uint32_t>(score.voices.size() + 1), 2);
  file.Be(static_cast<std::uint32_t>(score.ticksPerQuarter), 2);

  // The first track carries the title, tempo and time signature.
  std::vector<Event> conductor;
  if (!score.title.empty()) conductor.push_back(MetaText(0x03, score.title));
  // Tempo in microseconds per quarter: 120 beats per minute gives 500000, stored in three bytes.
  const std::uint32_t microsPerQuarter = static_cast<std::uint32_t>(60000000 / score.tempo);
  conductor.push_back(
      {0,
       0,
       {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsPerQuarter >> 16),
        static_cast<std::uint8_t>(microsPerQuarter >> 8), static_cast<std::uint8_t>(microsPerQuarter)}});
  // The time signature stores the beat unit as a power of two, so a unit of 8 is written as 3.
  int unitLog2 = 0;
  while ((1 << unitLog2) < score.beatUnit) ++unitLog2;
  conductor.push_back({0,
                       0,
                       {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(score.beats),
                        static_cast<std::uint8_t>(unitLog2), 24, 8}});
  WriteTrack(file, std::move(conductor), songTicks);

  for (const Voice& voice : score.voices) {
    // Channels are written 0 to 15.
    const std::uint8_t channel = static_cast<std::uint8_t>(voice.channel - 1);
    std::vector<Event> events;
    events.push_back(MetaText(0x03, voice.name));
    if (voice.program != 0) {
      // Written only when a program was given, lowered to the 0-127 range.
      events.push_back(
          {0, 0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(voice.program - 1)}});
    }
    const auto control = [&](int number, int value) {
      events.push_back({0,
                        0,
                        {static_cast<std::uint8_t>(0xB0 | channel), static_cast<std::uint8_t>(number),
                         static_cast<std::uint8_t>(value)}});
    };
    // Controllers 7, 10 and 91 (volume, pan, reverb) are set at tick 0, before any note.
    control(7, voice.volume);
    control(10, voice.pan);
    control(91, voice.reverb);
    for (const auto& [start, section] : placed) {
      const auto part = section->parts.find(voice.name);
      if (part == section->parts.end()) continue;
      for (const Note& note : part->second.notes) {
        const std::uint8_t key = static_cast<std::uint8_t>(note.key);
        // Sections are placed at their start ticks; note-ons get order 2 and note-offs order 1 so
        // WriteTrack puts releases first at a shared tick.
        events.push_back(
            {start + note.start,
             2,
             {static_cast<std::uint8_t>(0x90 | channel), key, static_cast<std::uint8_t>(note.velocity)}});
        events.push_back(
            {start + note.start + note.length, 1, {static_cast<std::uint8_t>(0x80 | channel), key, 0x40}});
      }
    }
    WriteTrack(file, std::move(events), songTicks);
  }
  return std::move(file.Data());
}

}  // namespace

// Parsing fully ends before any bytes are built, and WriteMidi can still refuse a section with
// uneven or empty parts; both raise ScoreError.
std::vector<std::uint8_t> CompileScore(std::string_view source) { return WriteMidi(ParseScore(source)); }

}  // namespace tune
