#pragma once
// The SoundFont of one run, opened once when the run starts and read through that one
// descriptor for as long as the synthesizer lives.
//
// With dynamic sample loading (Sequencer.cpp) the synthesizer reads an instrument's samples
// when a channel first selects it, and its own loader opens the file by name for that each
// time and parses the SoundFont's preset tables again. When that open or parse fails (no
// descriptor left in the process, the file removed or cut short since the run started) the
// synthesizer goes on to play the instrument with samples that have no data, and crashes.
// Loaded through this class instead, the synthesizer never opens the file again: it reads
// the descriptor held from the start, so a file removed or replaced meanwhile stays readable
// as it was loaded, and the preset tables come from a copy of the bytes its first parse read,
// so they parse the same every time. Sample
// data that can no longer be read is what the synthesizer leaves silent, as it does a
// broken sample.

#include <memory>
#include <string>

#include "player/FluidSynthLibrary.h"

namespace player {

namespace detail {
struct KeptFile;
}

class KeptSoundFont {
 public:
  // Opens `path`, which must be a regular file, for reading; never a device or FIFO.
  explicit KeptSoundFont(const std::string& path);
  // Closes the file once no reading is in progress. The synthesizer that loaded it must be
  // deleted first.
  ~KeptSoundFont();
  KeptSoundFont(const KeptSoundFont&) = delete;
  KeptSoundFont& operator=(const KeptSoundFont&) = delete;

  // Empty once open; otherwise why the file could not be opened, in words.
  const std::string& Problem() const { return problem_; }

  // The name to load the open file by (fluid_synth_sfload), on a synthesizer with the kept
  // loader (AddKeptSoundFontLoader). It names this open file, whatever its path now holds.
  const std::string& Name() const { return name_; }

 private:
  std::shared_ptr<detail::KeptFile> file_;
  std::string name_;
  std::string problem_;
};

// Makes `synth`, with no SoundFont loaded yet, load kept SoundFonts by their names and read
// them through their descriptors. Names of no kept SoundFont go to the synthesizer's own
// loaders. `settings` are the synthesizer's. False when the synthesizer refuses the loader.
bool AddKeptSoundFontLoader(const FluidSynthLibrary& fs, fluid_settings_t* settings, fluid_synth_t* synth);

}  // namespace player
