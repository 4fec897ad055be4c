#pragma once

namespace audio::midi {

// The channels a channel message can address: its status byte's low nibble.
constexpr int kChannels = 16;

// The kinds of MIDI message: the high nibble of a channel message's status byte (its low
// nibble is the channel), and the status byte of a system-exclusive message.
constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kKeyPressure = 0xA0;
constexpr int kControlChange = 0xB0;
constexpr int kProgramChange = 0xC0;
constexpr int kChannelPressure = 0xD0;
constexpr int kPitchBend = 0xE0;
constexpr int kSystemExclusive = 0xF0;

}  // namespace audio::midi
