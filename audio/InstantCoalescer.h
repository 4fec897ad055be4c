#pragma once
// The events of one instant, on their way from the tune's player to the synthesizer, less
// those whose effect a later event of the same instant overwrites before any sound is made.
//
// The player hands over, block by block of sound, every event that has come due, and the
// synthesizer makes no sound until the block's events are all in: they happen at one
// instant. Of several program changes on a channel in one instant, only the last one is
// ever heard, as long as no note starts between them; likewise a controller's value, the
// channel pressure, the pitch bend and a key's pressure, which the synthesizer's voices
// read when they sound. Such events are held, each in a slot of its own per channel, and a
// later one of the same slot replaces the one held; the held events are passed on, in the
// order their slots were first filled, before any event that could observe them, and when
// the instant ends. A tune that piles a million of them onto one instant then costs the
// synthesizer a handful, while a tune whose events are spread over time loses nothing.
//
// Events that start notes observe everything held on their channel. Bank selections,
// other controllers (pedals, parameter numbers, data entry, channel modes, resets) and
// note-ons are passed on at once, after the channel's held events; system messages (which
// may reset the synthesizer) and every other event after all held events. Note-offs
// observe nothing held and go straight on.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "audio/MidiStatus.h"

namespace audio {

class InstantCoalescer {
 public:
  // What the coalescer needs of an event: its kind, the upper four bits of a channel
  // message's status byte (0x80 note-off to 0xE0 pitch bend; any other value for the rest),
  // its channel and its two data bytes.
  struct Event {
    int kind = 0;
    int channel = 0;
    int data1 = 0;
    int data2 = 0;
  };
  // Receives each event that is passed on, by the handle it was taken with.
  using Pass = std::function<void(void* handle)>;

  explicit InstantCoalescer(Pass pass);

  // Takes the instant's next event: passes it on, or holds it. The handle is not null.
  void Take(const Event& event, void* handle);

  // The instant is over: passes on everything held.
  void EndInstant();

 private:
  // Slots of a channel: the program, the channel pressure, the pitch bend, then one per
  // controller and one per key's pressure.
  static constexpr int kProgramSlot = 0;
  static constexpr int kChannelPressureSlot = 1;
  static constexpr int kPitchBendSlot = 2;
  static constexpr int kControllerSlots = 3;
  static constexpr int kKeyPressureSlots = kControllerSlots + 128;
  static constexpr int kSlots = kKeyPressureSlots + 128;

  void Hold(int channel, int slot, void* handle);
  void PassHeld(int channel);

  Pass pass_;
  std::vector<std::array<void*, kSlots>> held_;                     // per channel; null where nothing is held
  std::array<std::vector<std::uint16_t>, midi::kChannels> filled_;  // per channel, slots in the order filled
};

}  // namespace audio
