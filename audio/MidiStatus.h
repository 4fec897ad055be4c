#pragma once

namespace audio::midi {

// The channels a channel message can address: its status byte's low nibble.
constexpr int kChannels = 16;

// The kinds of MIDI message: the high nibble of a channel message's status byte (its low
// nibble is the channel), and the status byte of the others a file may hold.
constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kKeyPressure = 0xA0;
constexpr int kControlChange = 0xB0;
constexpr int kProgramChange = 0xC0;
constexpr int kChannelPressure = 0xD0;
constexpr int kPitchBend = 0xE0;
constexpr int kSystemExclusive = 0xF0;
constexpr int kSystemExclusiveEscape = 0xF7;  // a continued or escaped system exclusive
constexpr int kMeta = 0xFF;                   // a meta event, in a file only

// The types of meta event the player acts on or checks.
constexpr int kText = 0x01;
constexpr int kLyric = 0x05;
constexpr int kEndOfTrack = 0x2F;
constexpr int kTempo = 0x51;
constexpr int kSmpteOffset = 0x54;
constexpr int kTimeSignature = 0x58;
constexpr int kKeySignature = 0x59;

}  // namespace audio::midi
