// cut_soundfont <soundfont.sf2> <tune.mid> <output.sf2>: writes a SoundFont with only the
// presets the tune selects, their instruments and samples (see SoundFontCut.h). A malformed
// SoundFont or tune is refused with a message and exit status 1, and nothing is written.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/MidiFile.h"
#include "tools/soundfont/SoundFontCut.h"
#include "tools/soundfont/SoundFontFile.h"

namespace {

// Larger than any General MIDI SoundFont meant for a page, by far.
constexpr std::size_t kMaxSoundFontBytes = 512u * 1024u * 1024u;

// A failure to report as "<path>: <what>".
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& what) : std::runtime_error(path + ": " + what) {}
};

std::vector<std::uint8_t> ReadFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(path, "cannot be opened");
  std::vector<std::uint8_t> bytes;
  // On the heap: 64 KiB is the whole default stack of a program emscripten (3.1.27 and
  // later) builds.
  std::vector<char> block(std::size_t{1} << 16);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    bytes.insert(bytes.end(), block.begin(), block.begin() + in.gcount());
    if (bytes.size() > maxBytes) throw FileError(path, "larger than " + std::to_string(maxBytes) + " bytes");
  }
  if (in.bad()) throw FileError(path, "cannot be read");
  return bytes;
}

// Writes beside the output first and then renames, so that a failed run leaves no output.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string part = path + ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out || std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    throw FileError(path, "cannot be written");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: cut_soundfont <soundfont.sf2> <tune.mid> <output.sf2>\n";
    return 2;
  }
  const std::string fontPath = argv[1];
  const std::string tunePath = argv[2];
  const std::string outputPath = argv[3];
  try {
    const std::vector<std::uint8_t> tune = ReadFile(tunePath, audio::kMaxMidiFileBytes);
    const audio::MidiCheck check = audio::CheckMidiFile(tune);
    if (!check.ok) throw FileError(tunePath, "not a tune the player can play: " + std::string(check.problem));
    const std::vector<audio::TunePreset> presets = audio::TunePresets(tune);

    std::vector<std::uint8_t> cut;
    try {
      const soundfont::SoundFont font = soundfont::ReadSoundFont(ReadFile(fontPath, kMaxSoundFontBytes));
      cut = soundfont::WriteSoundFont(soundfont::CutSoundFont(font, presets));
    } catch (const soundfont::SoundFontError& error) {
      throw FileError(fontPath, std::string("not a well-formed SoundFont: ") + error.what());
    }
    WriteFile(outputPath, cut);
  } catch (const std::exception& error) {
    std::cerr << "cut_soundfont: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
