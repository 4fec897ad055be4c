#pragma once
// A Standard MIDI File's track read event by event, as the file check, the tune's presets
// and the tune given to a whole-file synthesizer read it: every read checked against the
// chunk's end, delta times summed into ticks and running status resolved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "audio/MidiStatus.h"

namespace audio::midi {

// The most ticks a track may count: the synthesizers' players count them in an int.
inline constexpr std::uint64_t kMaxTick = 0x7FFFFFFF;

// One event of a track as read.
struct TrackEvent {
  std::uint64_t tick = 0;                 // from the track's start
  std::uint8_t status = 0;                // running status resolved
  std::array<std::uint8_t, 2> data{};     // a channel message's data; the second 0 for one-byte messages
  std::uint8_t type = 0;                  // a meta event's type
  std::span<const std::uint8_t> payload;  // a system exclusive's or meta event's bytes after its length
  std::span<const std::uint8_t> body;     // every byte after the status, as stored

  bool IsChannelMessage() const { return status < kSystemExclusive; }
  bool IsMeta(std::uint8_t metaType) const { return status == kMeta && type == metaType; }
};

// Reads one track chunk's events in order. A copy reads on from where the original stood.
class TrackReader {
 public:
  explicit TrackReader(std::span<const std::uint8_t> chunk) : bytes_(chunk) {}

  // The next event; false, with Problem() saying why, where the bytes hold none that a
  // file may hold (the track ends, a part is cut short or malformed, a tick passes
  // kMaxTick, an escaped system exclusive or a system message other than system exclusive
  // and meta events).
  bool Next(TrackEvent& event);
  std::string_view Problem() const { return problem_; }

 private:
  bool Fail(std::string_view problem);
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  bool Byte(std::uint8_t& out);
  bool Vlq(std::uint32_t& out);  // a variable-length quantity: at most four bytes, seven bits each
  bool Skip(std::uint32_t count, std::span<const std::uint8_t>& skipped);

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::uint64_t tick_ = 0;
  std::uint8_t running_ = 0;  // the last channel message's status; 0 after any other event
  std::string_view problem_;
};

}  // namespace audio::midi
