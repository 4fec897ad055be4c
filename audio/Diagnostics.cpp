#include "audio/Diagnostics.h"

#include <mutex>
#include <utility>

namespace audio {
namespace {

struct Diagnostics {
  std::mutex mutex;
  DiagnosticsSink sink;
};

// Never destroyed: a music worker may still have something to say while the process's
// static objects are being torn down.
Diagnostics& TheDiagnostics() {
  static auto* diagnostics = new Diagnostics;
  return *diagnostics;
}

}  // namespace

void SetDiagnosticsSink(DiagnosticsSink sink) {
  Diagnostics& diagnostics = TheDiagnostics();
  std::lock_guard lock(diagnostics.mutex);
  diagnostics.sink = std::move(sink);
}

void Diagnose(const std::string& line) {
  Diagnostics& diagnostics = TheDiagnostics();
  std::lock_guard lock(diagnostics.mutex);
  if (diagnostics.sink) diagnostics.sink(line);
}

}  // namespace audio
