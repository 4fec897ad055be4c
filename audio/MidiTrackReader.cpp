/*
 * Decodes one track chunk's events on demand. Next reads a delta time, resolves the status byte
 * against running status, then reads either the channel data or the length and payload of a system
 * exclusive or meta event, leaving pos_ just after the event. Byte, Vlq and Skip check the chunk's
 * end and return false instead of reading past it, and Next turns each such failure into a reason
 * kept through Fail. tick_ and running_ carry over from call to call, so events must be read in
 * order.
 */
#include "audio/MidiTrackReader.h"

namespace audio::midi {

bool TrackReader::Fail(std::string_view problem) {
  problem_ = problem;
  return false;
}

bool TrackReader::Byte(std::uint8_t& out) {
  if (AtEnd()) return false;
  out = bytes_[pos_++];
  return true;
}

// Each byte adds seven bits, most significant first: 0x81 0x00 gives 128. A fourth byte that still
// has its high bit set fails, so a value is at most 0x0FFFFFFF.
bool TrackReader::Vlq(std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b = 0;
    if (!Byte(b)) return false;
    out = (out << 7) | (b & 0x7Fu);
    if ((b & 0x80u) == 0) return true;
  }
  return false;
}

bool TrackReader::Skip(std::uint32_t count, std::span<const std::uint8_t>& skipped) {
  // Compared against the bytes left rather than pos_ + count, so a huge count cannot wrap; a count
  // of 0 gives an empty span.
  if (count > bytes_.size() - pos_) return false;
  skipped = bytes_.subspan(pos_, count);
  pos_ += count;
  return true;
}

bool TrackReader::Next(TrackEvent& event) {
  event = {};
  if (AtEnd()) return Fail("track ends without End of Track");
  std::uint32_t delta = 0;
  if (!Vlq(delta)) return Fail("bad or cut delta time");
  // tick_ is 64-bit and a delta is at most 0x0FFFFFFF, so the sum cannot wrap before the kMaxTick
  // check catches it.
  tick_ += delta;
  if (tick_ > kMaxTick) return Fail("track too long");
  event.tick = tick_;
  if (AtEnd()) return Fail("event cut after its delta time");
  // A byte with its high bit clear is not consumed here: under running status it is read below as
  // the first data byte.
  if (bytes_[pos_] & 0x80u) {
    event.status = bytes_[pos_++];
  } else if (running_ != 0) {
    event.status = running_;
  } else {
    return Fail("data byte without a status");
  }
  const std::size_t bodyAt = pos_;

  if (event.IsChannelMessage()) {
    running_ = event.status;
    const int kind = event.status & 0xF0;
    const std::size_t dataBytes = (kind == kProgramChange || kind == kChannelPressure) ? 1 : 2;
    for (std::size_t i = 0; i < dataBytes; ++i) {
      // A data byte with its high bit set would be a new status, so the message counts as
      // malformed.
      if (!Byte(event.data[i]) || (event.data[i] & 0x80u)) return Fail("bad or cut channel message");
    }
  } else {
    running_ = 0;  // system and meta events cancel running status
    std::uint32_t length = 0;
    if (event.status == kSystemExclusiveEscape) {
      // An escaped or continued system exclusive: the desktop's player refuses the whole file.
      return Fail("escaped system exclusive");
    } else if (event.status == kSystemExclusive) {
      if (!Vlq(length) || !Skip(length, event.payload)) return Fail("bad or cut system exclusive");
    } else if (event.status == kMeta) {
      if (!Byte(event.type) || !Vlq(length) || !Skip(length, event.payload))
        return Fail("bad or cut meta event");
    } else {
      return Fail("system message that does not belong in a file");
    }
  }
  // body spans the channel data, or the type, length and payload, exactly as stored.
  event.body = bytes_.subspan(bodyAt, pos_ - bodyAt);
  return true;
}

}  // namespace audio::midi
