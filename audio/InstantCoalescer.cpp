#include "audio/InstantCoalescer.h"

#include <utility>

#include "audio/MidiStatus.h"

namespace audio {
namespace {

using namespace midi;

// Controllers whose only effect is their value, which the voices read: those below 96 but
// bank selection (0, 32), data entry (6, 38), the pedals and switches the synthesizer acts
// on (64 sustain, 65 portamento, 66 sostenuto, 68 legato) and portamento control (84,
// which the next note consumes). From 96 on come data increments, parameter numbers and
// the channel mode messages, which silence, reset or change the channel.
bool IsValueController(int controller) {
  switch (controller) {
    case 0:
    case 6:
    case 32:
    case 38:
    case 64:
    case 65:
    case 66:
    case 68:
    case 84:
      return false;
    default:
      return controller >= 0 && controller < 96;
  }
}

}  // namespace

InstantCoalescer::InstantCoalescer(Pass pass) : pass_(std::move(pass)), held_(kChannels) {
  for (auto& slots : held_) slots.fill(nullptr);
}

void InstantCoalescer::Take(const Event& event, void* handle) {
  const int channel = event.channel;
  if (event.kind < kNoteOff || event.kind > kPitchBend || channel < 0 || channel >= kChannels) {
    EndInstant();  // a system message may act on every channel
    pass_(handle);
    return;
  }
  switch (event.kind) {
    case kNoteOff:
      break;
    case kNoteOn:
      if (event.data2 != 0) PassHeld(channel);  // velocity 0 is a note-off
      break;
    case kKeyPressure:
      Hold(channel, kKeyPressureSlots + (event.data1 & 0x7F), handle);
      return;
    case kControlChange:
      if (IsValueController(event.data1)) {
        Hold(channel, kControllerSlots + event.data1, handle);
        return;
      }
      PassHeld(channel);
      break;
    case kProgramChange:
      Hold(channel, kProgramSlot, handle);
      return;
    case kChannelPressure:
      Hold(channel, kChannelPressureSlot, handle);
      return;
    default:  // pitch bend
      Hold(channel, kPitchBendSlot, handle);
      return;
  }
  pass_(handle);
}

void InstantCoalescer::EndInstant() {
  for (int channel = 0; channel < kChannels; ++channel) PassHeld(channel);
}

void InstantCoalescer::Hold(int channel, int slot, void* handle) {
  void*& held = held_[static_cast<std::size_t>(channel)][static_cast<std::size_t>(slot)];
  if (held == nullptr) filled_[static_cast<std::size_t>(channel)].push_back(static_cast<std::uint16_t>(slot));
  held = handle;
}

void InstantCoalescer::PassHeld(int channel) {
  auto& slots = held_[static_cast<std::size_t>(channel)];
  auto& filled = filled_[static_cast<std::size_t>(channel)];
  for (const std::uint16_t slot : filled) {
    void* handle = slots[slot];
    slots[slot] = nullptr;
    pass_(handle);
  }
  filled.clear();
}

}  // namespace audio
