#pragma once
// How the tests print a tune's preset in their failure messages (bank:program); the test
// framework finds the printer in the type's own namespace.

#include <ostream>

#include "audio/MidiFile.h"

namespace audio {

inline void PrintTo(const TunePreset& preset, std::ostream* out) {
  *out << preset.bank << ":" << preset.program;
}

}  // namespace audio
