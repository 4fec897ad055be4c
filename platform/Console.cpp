#include "platform/Console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "audio/Diagnostics.h"
#include "platform/DisplayLoss.h"

namespace platform {

void KeepErrorOutputFromBlocking() {
  std::signal(SIGPIPE, SIG_IGN);
  struct stat status = {};
  if (::fstat(STDERR_FILENO, &status) != 0) return;
  if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) return;
  // Opening the descriptor's link makes a new open file description of the same pipe or
  // terminal. It fails for a pipe without a reader, where a write fails at once anyway.
  const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return;
  ::dup2(own, STDERR_FILENO);  // the copy on stderr is inherited by no program started
  ::close(own);
}

namespace {

// Lines of toolkit messages written in one run; then one line saying that more were left
// out, and nothing after it.
constexpr int kMaxLines = 5;

std::mutex gMutex;
bool gStarting = true;
std::vector<QString> gHeldTexts;  // start-up messages, without their category
std::vector<std::string> gHeldLines;
int gLinesWritten = 0;

// Remarks of the toolkit about things that are as they should be, never written:
// - At start-up the toolkit looks for a sandbox marker in the user's runtime folder, and
//   when XDG_RUNTIME_DIR is unset it says so and uses a folder of its own. The program
//   keeps nothing there.
// - A Wayland compositor may say the keyboard has no key map for the moment (keymap
//   format 0, "no keymap", a value the protocol defines): sway does so whenever a virtual
//   keyboard (an on-screen keyboard, a typing tool) becomes the seat's keyboard before it
//   has handed over its map, which it must do before its first key. The toolkit's
//   Wayland platform (6.8 and older) keeps the map it has, takes the one that follows, and
//   calls the format unknown.
bool IsHarmless(const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return true;
  const std::string_view category = context.category ? context.category : "";
  return category == "qt.qpa.wayland" && text == QLatin1String("unknown keymap format: 0");
}

void WriteLine(const std::string& line) {
  if (gLinesWritten > kMaxLines) return;
  if (gLinesWritten == kMaxLines) {
    std::fputs("varlo: further toolkit messages are not shown\n", stderr);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  ++gLinesWritten;
}

// What stopped the window system from starting, in a few words.
std::string StartFailure(const QString& fatalText) {
  const bool noDisplay =
      qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (noDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  const QString first = gHeldTexts.empty() ? fatalText : gHeldTexts.front();
  return first.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

// The program's own diagnostics (audio/Diagnostics.h), asked for by the user: each on a
// line of its own, "varlo: music: ..." for the category varlo.music, never counted.
bool WriteDiagnostics(const QMessageLogContext& context, const QString& text) {
  constexpr std::string_view kPrefix = "varlo.";
  const std::string_view category = context.category ? context.category : "";
  if (category.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string line = text.toStdString();
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  std::fprintf(stderr, "varlo: %s: %s\n", std::string(category.substr(kPrefix.size())).c_str(), line.c_str());
  return true;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (SaysDisplayIsLost(text)) EndForLostDisplay();  // before the toolkit ends it noisily
  if (IsHarmless(context, text)) return;
  std::lock_guard lock(gMutex);
  if (WriteDiagnostics(context, text)) return;
  if (type == QtFatalMsg && gStarting) {
    std::fprintf(stderr, "varlo: cannot open a window (%s); it needs an X11 or Wayland session\n",
                 StartFailure(text).c_str());
    std::fflush(stderr);
    ::_exit(EXIT_FAILURE);  // the toolkit is half set up: nothing else may run
  }
  std::string line = qFormatLogMessage(type, context, text).toStdString();
  if (gStarting) {
    if (gHeldLines.size() < kMaxLines + 1) {
      gHeldTexts.push_back(text);
      gHeldLines.push_back(std::move(line));
    }
    return;
  }
  WriteLine(line);
  // A fatal message after start-up still ends the program: the toolkit aborts on return.
}

}  // namespace

void InstallConsoleMessages() { qInstallMessageHandler(&Handle); }

void StartupSucceeded() {
  std::lock_guard lock(gMutex);
  gStarting = false;
  for (const std::string& line : gHeldLines) WriteLine(line);
  gHeldLines.clear();
  gHeldTexts.clear();
}

namespace {

// Debug messages off unless the logging rules turn them on.
Q_LOGGING_CATEGORY(MusicCategory, "varlo.music", QtInfoMsg)

}  // namespace

void SayMusicDiagnostics() {
  if (!MusicCategory().isDebugEnabled()) return;
  audio::SetDiagnosticsSink([](const std::string& line) { qCDebug(MusicCategory, "%s", line.c_str()); });
}

}  // namespace platform
