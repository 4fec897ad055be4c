#include "platform/Diagnostics.h"

#include <QLoggingCategory>
#include <string>

#include "audio/Diagnostics.h"

namespace platform {
namespace {

// Debug messages off unless the logging rules turn them on.
Q_LOGGING_CATEGORY(MusicCategory, "varlo.music", QtInfoMsg)

}  // namespace

void SayMusicDiagnostics() {
  if (!MusicCategory().isDebugEnabled()) return;
  audio::SetDiagnosticsSink([](const std::string& line) { qCDebug(MusicCategory, "%s", line.c_str()); });
}

}  // namespace platform
