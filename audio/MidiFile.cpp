#include "audio/MidiFile.h"

#include <algorithm>
#include <array>
#include <string>
#include <system_error>

#include "audio/MidiStatus.h"
#include "audio/MidiTrackReader.h"
#include "bytes/ByteOrder.h"

namespace audio {

namespace {

// The synthesizer's player holds at most this many tracks.
constexpr int kMaxTracks = 128;
constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note

// Memory the synthesizer's player takes per thing it keeps, bytes, as measured with this
// system's allocator. Every channel message, kept system exclusive, text, lyric, tempo and
// End of Track is a 32-byte record of its own, 48 bytes with the allocator's header and
// rounding. A kept message's bytes are a second block: its length, a terminator and at
// most 31 bytes of header and rounding.
constexpr std::size_t kPlayerEventBytes = 48;
constexpr std::size_t kPlayerBlockOverheadBytes = 32;
// A meta event at least this long is read into a temporary block of its own.
constexpr std::uint32_t kPlayerMetaBufferFrom = 255;

// The synthesizer keeps a tuning table for each bank and program that a tuning message
// names (MIDI Tuning Standard note and octave tunings, system exclusive) or that a channel
// selects as its tuning program (data entry): 128 pitches and a name, 1088 bytes with the
// allocator's header and rounding. The banks in use hold 128 pointers each. There are at
// most 128 x 128 tables, and each of the 16 channels may still hold one replaced. Every
// such message counts as a table of its own, which no real tune comes near.
constexpr std::size_t kTuningBytes = 1088;
constexpr std::size_t kMaxTunings = 128 * 128 + 16;
constexpr std::size_t kTuningBanksBytes = 128 * 1040;
constexpr std::uint8_t kDataEntry = 6;

struct TempoChange {
  std::uint64_t tick;
  std::uint32_t microsPerQuarter;
};

struct ChannelMessage {
  std::uint64_t tick;
  std::uint8_t status;
  std::array<std::uint8_t, 2> data;  // the second byte is 0 for one-byte messages
};

struct TrackWalk {
  std::string_view problem;
  std::uint64_t endTick = 0;
  std::size_t playerBytes = 0;        // records and kept messages
  std::size_t largestMetaBuffer = 0;  // the largest temporary block, bytes
  std::size_t tuningMessages = 0;     // messages that may make the synthesizer keep a tuning table
};

// A MIDI Tuning Standard message, real-time or not, for any device.
bool IsTuningMessage(std::span<const std::uint8_t> payload) {
  return payload.size() >= 3 && (payload[0] == 0x7E || payload[0] == 0x7F) && payload[2] == 0x08;
}

// The memory limit, as a refusal names it.
std::string_view TooCostly() {
  static const std::string kText = "needs more than the " + std::to_string(kMaxPlayingBytes >> 20) +
                                   " MiB of memory a tune may take to play";
  return kText;
}

// Collects the track's channel messages into channelMessages when it is given.
TrackWalk WalkTrack(std::span<const std::uint8_t> chunk, std::vector<TempoChange>& tempos,
                    std::vector<ChannelMessage>* channelMessages) {
  TrackWalk walk;
  midi::TrackReader reader(chunk);
  midi::TrackEvent event;
  while (true) {
    if (!reader.Next(event)) {
      walk.problem = reader.Problem();
      return walk;
    }
    if (event.IsChannelMessage()) {
      walk.playerBytes += kPlayerEventBytes;
      if (channelMessages) channelMessages->push_back({event.tick, event.status, event.data});
      if ((event.status & 0xF0) == midi::kControlChange && event.data[0] == kDataEntry) ++walk.tuningMessages;
      continue;
    }
    const std::size_t length = event.payload.size();
    if (event.status == midi::kSystemExclusive) {
      if (length != 0) walk.playerBytes += kPlayerEventBytes + length + kPlayerBlockOverheadBytes;
      if (IsTuningMessage(event.payload)) ++walk.tuningMessages;
      continue;
    }
    if (length >= kPlayerMetaBufferFrom) {
      walk.largestMetaBuffer =
          std::max<std::size_t>(walk.largestMetaBuffer, length + kPlayerBlockOverheadBytes);
    }
    // The player keeps texts, lyrics, tempos and ends of tracks, the first two with their bytes.
    const int type = event.type;
    if (type == midi::kText || type == midi::kLyric || type == midi::kEndOfTrack || type == midi::kTempo)
      walk.playerBytes += kPlayerEventBytes;
    if (type == midi::kText || type == midi::kLyric) walk.playerBytes += length + kPlayerBlockOverheadBytes;
    if (type == midi::kTempo) {
      const std::uint32_t tempo = length == 3 ? bytes::BigEndian(event.payload, 0, 3) : 0;
      if (tempo == 0) {
        walk.problem = "bad tempo";
        return walk;
      }
      tempos.push_back({event.tick, tempo});
    } else if (type == midi::kEndOfTrack) {
      if (length != 0) {
        walk.problem = "bad End of Track";
        return walk;
      }
      walk.endTick = event.tick;
      return walk;  // anything after End of Track is ignored, as the player does
    } else if ((type == midi::kSmpteOffset && length != 5) || (type == midi::kTimeSignature && length != 4) ||
               (type == midi::kKeySignature && length != 2)) {
      // SMPTE offset, time signature and key signature have fixed sizes; the player
      // refuses the whole file when one has another.
      walk.problem = "meta event of the wrong size";
      return walk;
    }
  }
}

double TicksToSeconds(std::uint64_t endTick, int ticksPerQuarter, std::vector<TempoChange> tempos) {
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  double micros = 0.0;
  std::uint64_t at = 0;
  std::uint32_t tempo = kDefaultTempo;
  for (const TempoChange& change : tempos) {
    if (change.tick >= endTick) break;
    micros += static_cast<double>(change.tick - at) * tempo / ticksPerQuarter;
    at = change.tick;
    tempo = change.microsPerQuarter;
  }
  micros += static_cast<double>(endTick - at) * tempo / ticksPerQuarter;
  return micros / 1e6;
}

MidiCheck Reject(std::string_view problem) {
  MidiCheck check;
  check.problem = problem;
  return check;
}

MidiCheck CheckAndCollect(std::span<const std::uint8_t> bytes, std::vector<ChannelMessage>* channelMessages) {
  static constexpr std::array<std::uint8_t, 4> kHeader{'M', 'T', 'h', 'd'};
  static constexpr std::array<std::uint8_t, 4> kTrack{'M', 'T', 'r', 'k'};
  if (bytes.size() < 14) return Reject("too short for a header");
  if (!std::equal(kHeader.begin(), kHeader.end(), bytes.begin())) return Reject("no MThd header");
  // The player reads exactly six header bytes, so a longer header would be misread.
  if (bytes::BigEndian(bytes, 4, 4) != 6) return Reject("unexpected header length");

  MidiCheck check;
  MidiFileInfo& info = check.info;
  info.format = static_cast<int>(bytes::BigEndian(bytes, 8, 2));
  info.trackCount = static_cast<int>(bytes::BigEndian(bytes, 10, 2));
  const std::uint32_t division = bytes::BigEndian(bytes, 12, 2);
  if (info.format > 1) return Reject("unsupported format");
  if (info.trackCount < 1 || info.trackCount > kMaxTracks) return Reject("bad track count");
  if (info.format == 0 && info.trackCount != 1) return Reject("format 0 with several tracks");
  if (division == 0 || (division & 0x8000u)) return Reject("unsupported division");
  info.ticksPerQuarter = static_cast<int>(division);

  std::vector<TempoChange> tempos;
  std::size_t largestMetaBuffer = 0;
  std::size_t tuningMessages = 0;
  std::size_t pos = 14;
  int tracksSeen = 0;
  while (tracksSeen < info.trackCount) {
    if (bytes.size() - pos < 8) return Reject("missing track");
    const std::span<const std::uint8_t> id = bytes.subspan(pos, 4);
    const std::uint32_t length = bytes::BigEndian(bytes, pos + 4, 4);
    pos += 8;
    if (length > bytes.size() - pos) return Reject("chunk runs past the end of the file");
    const std::span<const std::uint8_t> body = bytes.subspan(pos, length);
    pos += length;
    // The player counts any other chunk here as one of the header's tracks and skips it,
    // so the file's last track would never be played.
    if (!std::equal(kTrack.begin(), kTrack.end(), id.begin())) return Reject("a chunk other than a track");
    const TrackWalk walk = WalkTrack(body, tempos, channelMessages);
    if (!walk.problem.empty()) return Reject(walk.problem);
    info.endTick = std::max(info.endTick, walk.endTick);
    info.playingBytes += walk.playerBytes;
    largestMetaBuffer = std::max(largestMetaBuffer, walk.largestMetaBuffer);
    tuningMessages += walk.tuningMessages;
    ++tracksSeen;
  }
  info.playingBytes += largestMetaBuffer;
  if (tuningMessages != 0)
    info.playingBytes += std::min(tuningMessages, kMaxTunings) * kTuningBytes + kTuningBanksBytes;
  if (info.playingBytes > kMaxPlayingBytes || 2 * bytes.size() > kMaxPlayingBytes - info.playingBytes) {
    return Reject(TooCostly());
  }
  info.seconds = TicksToSeconds(info.endTick, info.ticksPerQuarter, std::move(tempos));
  check.ok = true;
  return check;
}

}  // namespace

MidiCheck CheckMidiFile(std::span<const std::uint8_t> bytes) { return CheckAndCollect(bytes, nullptr); }

std::vector<TunePreset> TunePresets(std::span<const std::uint8_t> bytes) {
  constexpr int kPercussionChannel = 9;  // channel 10
  constexpr int kPercussionBank = 128;
  constexpr std::uint8_t kBankSelectMsb = 0;
  std::vector<ChannelMessage> messages;
  if (!CheckAndCollect(bytes, &messages).ok) return {};
  // Tracks were walked one after another: order by time, keeping track order within a tick.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const ChannelMessage& a, const ChannelMessage& b) { return a.tick < b.tick; });
  std::array<int, midi::kChannels> bank{};
  std::array<bool, midi::kChannels> selected{};
  std::vector<TunePreset> presets;
  for (const ChannelMessage& message : messages) {
    const int channel = message.status & 0x0F;
    const int kind = message.status & 0xF0;
    const bool percussion = channel == kPercussionChannel;
    if (kind == midi::kControlChange && message.data[0] == kBankSelectMsb && !percussion) {
      bank[channel] = message.data[1];
    } else if (kind == midi::kProgramChange) {
      presets.push_back({percussion ? kPercussionBank : bank[channel], message.data[0]});
      selected[channel] = true;
    } else if (kind == midi::kNoteOn && message.data[1] != 0 && !selected[channel]) {
      presets.push_back({percussion ? kPercussionBank : 0, 0});
      selected[channel] = true;
    }
  }
  std::sort(presets.begin(), presets.end());
  presets.erase(std::unique(presets.begin(), presets.end()), presets.end());
  return presets;
}

}  // namespace audio
