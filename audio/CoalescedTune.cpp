#include "audio/CoalescedTune.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>

#include "audio/InstantCoalescer.h"
#include "audio/MidiStatus.h"
#include "audio/MidiTrackReader.h"
#include "bytes/ByteOrder.h"

namespace audio {
namespace {

constexpr std::size_t kHeaderBytes = 14;
constexpr std::size_t kChunkHeaderBytes = 8;

void AppendVlq(std::vector<std::uint8_t>& out, std::uint64_t value) {
  int shift = 0;
  while (shift < 28 && (value >> (shift + 7)) != 0) shift += 7;
  for (; shift > 0; shift -= 7) out.push_back(static_cast<std::uint8_t>(((value >> shift) & 0x7F) | 0x80));
  out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

using midi::TrackEvent;
using midi::TrackReader;

// A meta event the player keeps to itself or drops: it never reaches the synthesizer's side.
bool StaysWithPlayer(const TrackEvent& event) {
  return event.status == midi::kMeta && event.type != midi::kText && event.type != midi::kLyric &&
         event.type != midi::kEndOfTrack;
}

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
  if (StaysWithPlayer(event)) {
    *kept = 1;
    return;
  }
  InstantCoalescer::Event what;
  what.kind = event.IsChannelMessage() ? (event.status & 0xF0) : event.status;
  what.channel = event.status & 0x0F;
  what.data1 = event.data[0];
  what.data2 = event.data[1];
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
      TrackEvent event;
      if (!reader.Next(event)) return false;
      if (tick && event.tick != *tick) {
        reader = before;  // the next instant's first event
        break;
      }
      tick = event.tick;
      kept.push_back(0);
      Take(coalescer, event, &kept.back());
      ends = event.IsMeta(midi::kEndOfTrack);
    }
    coalescer.EndInstant();
    TrackReader again = instant;
    for (const std::uint8_t keep : kept) {
      TrackEvent event;
      if (!again.Next(event)) return false;
      if (keep != 0) writer.Write(event);
    }
    if (ends) return true;
  }
}

}  // namespace

std::vector<std::uint8_t> CoalescedTune(std::span<const std::uint8_t> tune) {
  const auto unchanged = [tune] { return std::vector<std::uint8_t>(tune.begin(), tune.end()); };
  if (tune.size() < kHeaderBytes) return unchanged();
  const std::uint32_t tracks = bytes::BigEndian(tune, 10, 2);
  std::vector<std::uint8_t> out(tune.begin(), tune.begin() + kHeaderBytes);
  out.reserve(tune.size());
  std::size_t pos = kHeaderBytes;
  for (std::uint32_t track = 0; track < tracks; ++track) {
    if (tune.size() - pos < kChunkHeaderBytes) return unchanged();
    const std::uint32_t length = bytes::BigEndian(tune, pos + 4, 4);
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
