// Plays one tune file through the command strings the window sends and reports what it
// cost the process in memory, and the music worker in processor time. The tune is opened
// and played as the window does it, but rendered as fast as the synthesizer goes into a
// discarded WAV stream, so a long tune ends in seconds. Prints one line:
//   open=<result code> played=<1 when it played the tune through> peak_kib=<VmHWM>
//   after_kib=<VmRSS> worker_cpu_s=<the worker thread's processor time, seconds>
// where the peak covers the whole run and the resident size is taken once the tune has
// ended (or at once, when the file was refused).
//
// With --limits it prints the size limit of a tune file instead: max_file_bytes=<bytes>.

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/Mci.h"
#include "audio/MidiFile.h"
#include "player/Sequencer.h"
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

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How the one run ended, and what its worker had spent by then, all set up and teardown
// included: the worker reports as its last act, on its own thread.
struct RunReport {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<player::PlaybackOutcome> outcome;
  double workerCpuSeconds = 0.0;
};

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
  auto report = std::make_shared<RunReport>();
  player::SequencerOptions options = audiotest::FastWav("/dev/null");
  options.ended = [report](player::PlaybackOutcome outcome, const std::string&) {
    const double cpu = ThreadCpuSeconds();
    {
      const std::lock_guard lock(report->mutex);
      report->outcome = outcome;
      report->workerCpuSeconds = cpu;
    }
    report->ended.notify_all();
  };
  audio::MediaControl tunes(player::SequencerPlayers(options));
  const audio::MciError opened = tunes.Send("open " + std::string(argv[1]) + " type sequencer alias tune");
  bool played = false;
  double workerCpuSeconds = 0.0;
  if (opened == audio::MciError::kNone && tunes.Send("play tune") == audio::MciError::kNone) {
    // A worker runs until the tune's end, or for at most ten minutes.
    std::unique_lock lock(report->mutex);
    report->ended.wait_for(lock, std::chrono::minutes(10), [&report] { return report->outcome.has_value(); });
    // Through the tune: to its end, or given up waiting for silence after it (an
    // instrument may ring on for long after its last note).
    played = report->outcome == player::PlaybackOutcome::kPlayedToEnd ||
             report->outcome == player::PlaybackOutcome::kTimedOut;
    workerCpuSeconds = report->workerCpuSeconds;
  }
  std::printf("open=%u played=%d peak_kib=%ld after_kib=%ld worker_cpu_s=%.3f\n",
              static_cast<unsigned>(opened), played ? 1 : 0, StatusKib("VmHWM"), StatusKib("VmRSS"),
              workerCpuSeconds);
  tunes.Send("close tune");
  return 0;
}
