// Reports how a bare "tune.mid" is found from wherever this program is placed and started,
// with the same audio library the demo links: the path the lookup settles on, then the
// result code of the "open" command the window sends (0 when the tune was found and is a
// MIDI file the player can run). Placed in an unpacked or relocated install's bin folder,
// it shows what the installed program finds there.

#include <cstdint>
#include <cstdio>

#include "audio/Mci.h"
#include "audio/MediaSearch.h"
#include "audio/MidiFile.h"
#include "player/Sequencer.h"

int main() {
  audio::UseTunePlayers(player::SequencerPlayers());
  const std::filesystem::path found =
      audio::FindMediaFile("tune.mid", audio::BareNameSearchDirs(), audio::kMaxMidiFileBytes).path;
  const std::uint32_t opened =
      audio::mciSendStringA("open tune.mid type sequencer alias tune", nullptr, 0, 0);
  if (opened == 0) audio::mciSendStringA("close tune", nullptr, 0, 0);
  std::printf("%s\n%u\n", found.c_str(), static_cast<unsigned>(opened));
  return 0;
}
