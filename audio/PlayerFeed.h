#pragma once
// The way from the tune's player to the synthesizer. Every event the player hands over
// goes through an InstantCoalescer, so that events overwritten within one instant are not
// carried out; and every instrument the tune has chosen keeps its samples loaded until the
// tune ends.
//
// The synthesizer loads an instrument's samples when a channel selects it and drops them
// when no channel has it selected any more (dynamic sample loading, which keeps memory
// down to the instruments in use). A tune switching a channel back and forth between two
// instruments would make it read the same samples from the SoundFont again at every
// switch, a fraction of a millisecond each; pinned once chosen, an instrument's samples
// are read once per tune. What that keeps is bounded by the SoundFont's samples.

#include <unordered_set>

#include "audio/FluidSynthLibrary.h"
#include "audio/InstantCoalescer.h"

namespace audio {

class PlayerFeed {
 public:
  PlayerFeed(const FluidSynthLibrary& library, fluid_synth_t* synth);
  PlayerFeed(const PlayerFeed&) = delete;
  PlayerFeed& operator=(const PlayerFeed&) = delete;

  // Routes the player's events through this feed, which must outlive the player.
  void Attach(fluid_player_t* player);

 private:
  static int OnEvent(void* feed, fluid_midi_event_t* event);
  static int OnTick(void* feed, int tick);
  void Pass(fluid_midi_event_t* event);
  void KeepInstrument(int channel);

  const FluidSynthLibrary& fs_;
  fluid_synth_t* synth_;
  InstantCoalescer coalescer_;
  std::unordered_set<fluid_preset_t*> kept_;
};

}  // namespace audio
