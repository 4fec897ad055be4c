#pragma once
// Cutting a SoundFont down to the presets a tune plays, so that a page fetches a fraction
// of the General MIDI set and the tune sounds exactly as it does with the whole set.

#include <span>

#include "audio/MidiFile.h"
#include "tools/soundfont/SoundFontFile.h"

namespace soundfont {

// A SoundFont that keeps, of `font`, the presets that play for `asked`, the instruments
// their zones name, the samples those name, and the samples linked to those, in their
// order and renumbered; its INFO is font's. The sample data holds only the kept samples,
// each followed by kSamplePadPoints zero points (samples that share points stay together).
//
// For each preset asked for, the presets that play are those of `font` with its bank and
// program, or, when it has none, what the synthesizer plays in their place: program 0 of
// the percussion bank 128 for a percussion preset, else the same program in bank 0, else
// program 0 of bank 0.
//
// Throws SoundFontError when a kept sample's loop lies so far before its start that it
// cannot be placed in the new sample data.
SoundFont CutSoundFont(const SoundFont& font, std::span<const audio::TunePreset> asked);

}  // namespace soundfont
