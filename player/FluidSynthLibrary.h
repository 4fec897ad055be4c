#pragma once
// FluidSynth, loaded by the music worker when a tune first starts rather than by the
// dynamic loader when the program starts: the library and the many it pulls in (sound
// servers, codecs, GLib) take a new process a while to map and initialise, which would
// otherwise all come before the window's first frame.
//
// The header supplies the types and signatures; the functions are reached through this
// table, filled once from the loaded library.

#include <fluidsynth.h>

namespace player {

// Every FluidSynth function the program calls, by its own name.
#define VARLO_FLUIDSYNTH_FUNCTIONS(X)    \
  X(fluid_set_log_function)              \
  X(new_fluid_settings)                  \
  X(delete_fluid_settings)               \
  X(fluid_settings_setint)               \
  X(fluid_settings_setstr)               \
  X(new_fluid_synth)                     \
  X(delete_fluid_synth)                  \
  X(fluid_synth_sfload)                  \
  X(new_fluid_defsfloader)               \
  X(delete_fluid_sfloader)               \
  X(fluid_sfloader_set_callbacks)        \
  X(fluid_synth_add_sfloader)            \
  X(fluid_synth_all_notes_off)           \
  X(new_fluid_player)                    \
  X(delete_fluid_player)                 \
  X(fluid_player_add_mem)                \
  X(fluid_player_play)                   \
  X(fluid_player_stop)                   \
  X(fluid_player_get_status)             \
  X(fluid_player_set_playback_callback)  \
  X(fluid_player_set_tick_callback)      \
  X(fluid_synth_handle_midi_event)       \
  X(fluid_midi_event_get_type)           \
  X(fluid_midi_event_get_channel)        \
  X(fluid_midi_event_get_key)            \
  X(fluid_midi_event_get_velocity)       \
  X(fluid_synth_get_channel_preset)      \
  X(fluid_preset_get_sfont)              \
  X(fluid_preset_get_banknum)            \
  X(fluid_preset_get_num)                \
  X(fluid_sfont_get_id)                  \
  X(fluid_synth_pin_preset)              \
  X(new_fluid_sequencer2)                \
  X(delete_fluid_sequencer)              \
  X(fluid_sequencer_register_fluidsynth) \
  X(fluid_sequencer_get_tick)            \
  X(new_fluid_audio_driver)              \
  X(delete_fluid_audio_driver)

struct FluidSynthLibrary {
// The argument is a function's name, used as a name: it cannot be parenthesised.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define VARLO_FLUIDSYNTH_POINTER(name) decltype(&::name) name = nullptr;
  VARLO_FLUIDSYNTH_FUNCTIONS(VARLO_FLUIDSYNTH_POINTER)
#undef VARLO_FLUIDSYNTH_POINTER
};

// Loads the library on first use (safe from any thread, done once) and silences the
// audio libraries' console messages. Null when the library or one of its functions is
// missing: then there is simply no music.
const FluidSynthLibrary* LoadFluidSynth();

}  // namespace player
