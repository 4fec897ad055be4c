// Plays one tune file through the command strings the window sends and reports what it
// cost the process in memory. The tune is opened and played as the window does it, but
// rendered as fast as the synthesizer goes into a discarded WAV stream, so a long tune
// ends in seconds. Prints one line:
//   open=<result code> played=<1 when the worker finished> peak_kib=<VmHWM> after_kib=<VmRSS>
// where the peak covers the whole run and the resident size is taken once the tune has
// ended (or at once, when the file was refused).
//
// With --limits it prints the size limit of a tune file instead: max_file_bytes=<bytes>.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "audio/MciCommand.h"
#include "audio/MciDevices.h"
#include "audio/MidiFile.h"
#include "audio/Sequencer.h"
#include "support/AudioTestSupport.h"

namespace {

long StatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--limits") {
    std::printf("max_file_bytes=%zu\n", audio::kMaxMidiFileBytes);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TUNE\n", argv[0]);
    return 2;
  }
  audio::MciDevices devices(audiotest::FastWav("/dev/null"));
  const auto send = [&devices](const std::string& text) {
    const audio::ParsedMciCommand parsed = audio::ParseMciCommand(text);
    return parsed.error != audio::MciError::kNone ? parsed.error : devices.Execute(parsed.command);
  };
  const audio::MciError opened = send("open \"" + std::string(argv[1]) + "\" type sequencer alias tune");
  bool played = false;
  if (opened == audio::MciError::kNone && send("play tune") == audio::MciError::kNone) {
    // A worker runs until the tune's end, or for at most ten minutes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (audio::Sequencer::RunningWorkers() != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    played = audio::Sequencer::RunningWorkers() == 0;
  }
  std::printf("open=%u played=%d peak_kib=%ld after_kib=%ld\n", audio::ToCode(opened), played ? 1 : 0,
              StatusKib("VmHWM"), StatusKib("VmRSS"));
  send("close tune");
  return 0;
}
