#pragma once
// The way from the tune's player to the synthesizer. Every event the player hands over
// goes through an audio::InstantCoalescer, so that events overwritten within one instant are not
// carried out; and every instrument the tune has chosen keeps its samples loaded until the
// tune ends.
//
// Why, rather than refusing costly tunes in the file check: a tune's cost in processor
// time is not in its bytes but in what the synthesizer does with them. It loads an
// instrument's samples when a channel selects it and drops them when no channel has it
// selected any more (dynamic sample loading, which keeps memory down to the instruments in
// use), so a tune switching a channel between two instruments makes it read the same
// samples from the SoundFont again at every switch, a fraction of a millisecond each: a
// million switches at one instant would keep the sound thread busy for minutes. Every other
// event costs microseconds, which only add up when a million of them fall on one instant.
// Pinned once chosen, an instrument's samples are read once per tune (what that keeps is
// bounded by the SoundFont's samples, which the worker makes room for); overwritten events
// are not carried out at all. A real tune loses nothing, and the check need not guess the
// synthesizer's speed. Memory, which can be counted from the bytes, is (MidiFile.h).

#include <unordered_set>

#include "audio/InstantCoalescer.h"
#include "player/FluidSynthLibrary.h"

namespace player {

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
  audio::InstantCoalescer coalescer_;
  std::unordered_set<fluid_preset_t*> kept_;
};

}  // namespace player
