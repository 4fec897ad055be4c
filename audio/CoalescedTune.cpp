#include "audio/CoalescedTune.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>

#include "audio/InstantCoalescer.h"
#include "audio/MidiStatus.h"

namespace audio {
namespace {

constexpr std::size_t kHeaderBytes = 14;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kText = 0x01;
constexpr std::uint8_t kLyric = 0x05;
constexpr std::uint8_t kEndOfTrack = 0x2F;

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

void AppendVlq(std::vector<std::uint8_t>& out, std::uint64_t value) {
  int shift = 0;
  while (shift < 28 && (value >> (shift + 7)) != 0) shift += 7;
  for (; shift > 0; shift -= 7) out.push_back(static_cast<std::uint8_t>(((value >> shift) & 0x7F) | 0x80));
  out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

// One event of a track as read: its tick, its status (running status resolved) and its
// bytes after the status (a channel message's data; a system exclusive's length and
// payload; a meta event's type, length and payload).
struct TrackEvent {
  std::uint64_t tick = 0;
  std::uint8_t status = 0;
  std::span<const std::uint8_t> body;

  bool IsChannelMessage() const { return status < midi::kSystemExclusive; }
  // A meta event the player keeps to itself or drops: it never reaches the synthesizer's side.
  bool StaysWithPlayer() const {
    return status == kMeta && body[0] != kText && body[0] != kLyric && body[0] != kEndOfTrack;
  }
  bool EndsTrack() const { return status == kMeta && body[0] == kEndOfTrack; }
};

// Reads one track's events in order; nullopt at anything a checked file does not hold.
class TrackReader {
 public:
  explicit TrackReader(std::span<const std::uint8_t> chunk) : bytes_(chunk) {}

  std::optional<TrackEvent> Next() {
    TrackEvent event;
    std::uint32_t delta = 0;
    if (!Vlq(delta)) return std::nullopt;
    tick_ += delta;
    event.tick = tick_;
    if (pos_ >= bytes_.size()) return std::nullopt;
    if (bytes_[pos_] & 0x80u) {
      event.status = bytes_[pos_++];
    } else if (running_ != 0) {
      event.status = running_;
    } else {
      return std::nullopt;
    }
    const std::size_t start = pos_;
    if (event.IsChannelMessage()) {
      running_ = event.status;
      const int kind = event.status & 0xF0;
      pos_ += (kind == midi::kProgramChange || kind == midi::kChannelPressure) ? 1 : 2;
    } else if (event.status == midi::kSystemExclusive || event.status == kMeta) {
      running_ = 0;
      if (event.status == kMeta) ++pos_;  // the type
      std::uint32_t length = 0;
      if (!Vlq(length) || length > bytes_.size() - std::min(pos_, bytes_.size())) return std::nullopt;
      pos_ += length;
    } else {
      return std::nullopt;
    }
    if (pos_ > bytes_.size()) return std::nullopt;
    event.body = bytes_.subspan(start, pos_ - start);
    return event;
  }

 private:
  bool Vlq(std::uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4 && pos_ < bytes_.size(); ++i) {
      const std::uint8_t b = bytes_[pos_++];
      out = (out << 7) | (b & 0x7Fu);
      if ((b & 0x80u) == 0) return true;
    }
    return false;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::uint64_t tick_ = 0;
  std::uint8_t running_ = 0;
};

// Writes a track's kept events, each at its own tick, with running status where it applies.
class TrackWriter {
 public:
  explicit TrackWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void Write(const TrackEvent& event) {
    AppendVlq(out_, event.tick - tick_);
    tick_ = event.tick;
    if (!event.IsChannelMessage() || event.status != running_) out_.push_back(event.status);
    running_ = event.IsChannelMessage() ? event.status : 0;
    out_.insert(out_.end(), event.body.begin(), event.body.end());
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t tick_ = 0;
  std::uint8_t running_ = 0;
};

// Hands the event to the coalescer, with `kept` as its handle; an event that stays with the
// player is kept without it.
void Take(InstantCoalescer& coalescer, const TrackEvent& event, std::uint8_t* kept) {
  if (event.StaysWithPlayer()) {
    *kept = 1;
    return;
  }
  InstantCoalescer::Event what;
  what.kind = event.IsChannelMessage() ? (event.status & 0xF0) : event.status;
  what.channel = event.status & 0x0F;
  if (event.IsChannelMessage()) {
    what.data1 = event.body[0];
    what.data2 = event.body.size() > 1 ? event.body[1] : 0;
  }
  coalescer.Take(what, kept);
}

// Appends the track's events up to its End of Track, less the overwritten ones; false if
// the chunk cannot be read. Each instant is read twice, first to learn which of its events
// the feed would pass on, then to write those: a byte per event of the instant is all it
// holds, however many pile up there.
bool CoalesceTrack(std::span<const std::uint8_t> chunk, std::vector<std::uint8_t>& out) {
  TrackReader reader(chunk);
  TrackWriter writer(out);
  std::deque<std::uint8_t> kept;  // per event of the instant; its elements stay where they are as it grows
  InstantCoalescer coalescer([](void* handle) { *static_cast<std::uint8_t*>(handle) = 1; });
  for (;;) {
    const TrackReader instant = reader;
    kept.clear();
    std::optional<std::uint64_t> tick;
    bool ends = false;
    while (!ends) {
      const TrackReader before = reader;
      const std::optional<TrackEvent> event = reader.Next();
      if (!event) return false;
      if (tick && event->tick != *tick) {
        reader = before;  // the next instant's first event
        break;
      }
      tick = event->tick;
      kept.push_back(0);
      Take(coalescer, *event, &kept.back());
      ends = event->EndsTrack();
    }
    coalescer.EndInstant();
    TrackReader again = instant;
    for (const std::uint8_t keep : kept) {
      const std::optional<TrackEvent> event = again.Next();
      if (!event) return false;
      if (keep != 0) writer.Write(*event);
    }
    if (ends) return true;
  }
}

}  // namespace

std::vector<std::uint8_t> CoalescedTune(std::span<const std::uint8_t> tune) {
  const auto unchanged = [tune] { return std::vector<std::uint8_t>(tune.begin(), tune.end()); };
  if (tune.size() < kHeaderBytes) return unchanged();
  const std::uint32_t tracks = (std::uint32_t{tune[10]} << 8) | tune[11];
  std::vector<std::uint8_t> out(tune.begin(), tune.begin() + kHeaderBytes);
  out.reserve(tune.size());
  std::size_t pos = kHeaderBytes;
  for (std::uint32_t track = 0; track < tracks; ++track) {
    if (tune.size() - pos < kChunkHeaderBytes) return unchanged();
    const std::uint32_t length = BigEndian(tune, pos + 4);
    if (length > tune.size() - pos - kChunkHeaderBytes) return unchanged();
    const std::size_t lengthAt = out.size() + 4;
    out.insert(out.end(), tune.begin() + static_cast<std::ptrdiff_t>(pos),
               tune.begin() + static_cast<std::ptrdiff_t>(pos + kChunkHeaderBytes));
    const std::size_t bodyAt = out.size();
    if (!CoalesceTrack(tune.subspan(pos + kChunkHeaderBytes, length), out)) return unchanged();
    const std::size_t written = out.size() - bodyAt;
    for (int i = 0; i < 4; ++i)
      out[lengthAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(written >> (24 - 8 * i));
    pos += kChunkHeaderBytes + length;
  }
  return out;
}

}  // namespace audio
