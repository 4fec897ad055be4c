#include "player/PlayerFeed.h"

#include "audio/MidiStatus.h"

namespace player {

PlayerFeed::PlayerFeed(const FluidSynthLibrary& library, fluid_synth_t* synth)
    : fs_(library),
      synth_(synth),
      coalescer_([this](void* event) { Pass(static_cast<fluid_midi_event_t*>(event)); }) {}

void PlayerFeed::Attach(fluid_player_t* player) {
  fs_.fluid_player_set_playback_callback(player, &PlayerFeed::OnEvent, this);
  // The player reports the tick it has reached after handing over the events that came
  // due, before the synthesizer makes the block's sound: the end of the instant.
  fs_.fluid_player_set_tick_callback(player, &PlayerFeed::OnTick, this);
}

int PlayerFeed::OnEvent(void* feed, fluid_midi_event_t* event) {
  auto& self = *static_cast<PlayerFeed*>(feed);
  const FluidSynthLibrary& fs = self.fs_;
  const audio::InstantCoalescer::Event what{
      fs.fluid_midi_event_get_type(event), fs.fluid_midi_event_get_channel(event),
      fs.fluid_midi_event_get_key(event), fs.fluid_midi_event_get_velocity(event)};
  self.coalescer_.Take(what, event);
  return FLUID_OK;
}

int PlayerFeed::OnTick(void* feed, int /*tick*/) {
  static_cast<PlayerFeed*>(feed)->coalescer_.EndInstant();
  return FLUID_OK;
}

void PlayerFeed::Pass(fluid_midi_event_t* event) {
  fs_.fluid_synth_handle_midi_event(synth_, event);
  const int type = fs_.fluid_midi_event_get_type(event);
  if (type == audio::midi::kProgramChange) {
    KeepInstrument(fs_.fluid_midi_event_get_channel(event));
  } else if (type == audio::midi::kSystemExclusive) {
    // A system-exclusive message may reset the synthesizer, which selects instruments anew.
    for (int channel = 0; channel < audio::midi::kChannels; ++channel) KeepInstrument(channel);
  }
}

void PlayerFeed::KeepInstrument(int channel) {
  fluid_preset_t* preset = fs_.fluid_synth_get_channel_preset(synth_, channel);
  if (preset == nullptr || !kept_.insert(preset).second) return;
  fs_.fluid_synth_pin_preset(synth_, fs_.fluid_sfont_get_id(fs_.fluid_preset_get_sfont(preset)),
                             fs_.fluid_preset_get_banknum(preset), fs_.fluid_preset_get_num(preset));
}

}  // namespace player
