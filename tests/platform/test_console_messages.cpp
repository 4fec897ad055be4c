// The toolkit's messages on stderr: a few lines at most in a run, held back during start-up,
// and the runtime folder and Wayland no-keymap remarks never; the program's own diagnostics
// apart, uncounted. Each case runs in a process of its own, since the handler is the
// process's.

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Console.h"

namespace {

// With start-up already marked done, the hundred thousand warnings pass only five through: the
// pattern matches the lines for 0 and 4 literally and the three between them by the repeated
// group, then one note, and the closing anchor admits nothing after it.
TEST(ConsoleMessagesDeathTest, AFloodOfWarningsBecomesFiveLinesAndANote) {
  EXPECT_EXIT(
      {
        platform::InstallConsoleMessages();
        platform::StartupSucceeded();
        for (int i = 0; i < 100000; ++i)
          qWarning("QPainter::begin: Paint device returned engine == 0, type: %d", i);
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "^QPainter::begin: Paint device returned engine == 0, type: 0\n"
      "([^\n]*\n){3}"
      "QPainter::begin: Paint device returned engine == 0, type: 4\n"
      "varlo: further toolkit messages are not shown\n$");
}

TEST(ConsoleMessagesDeathTest, StartUpMessagesWaitForTheStartAndTheRuntimeFolderRemarkIsDropped) {
  // Before StartupSucceeded the warning is held while a direct write to stderr goes out at once,
  // so "first" comes before "held", and the runtime folder remark appears at neither time.
  EXPECT_EXIT(
      {
        platform::InstallConsoleMessages();
        qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
        qWarning("held");
        std::fputs("first\n", stderr);
        platform::StartupSucceeded();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^first\nheld\n$");
}

// Of two warnings with the same text in this category, only the one with format 0 is dropped;
// format 2 is printed with its category name in front.
TEST(ConsoleMessagesDeathTest, AWaylandKeyboardWithoutAKeyMapIsNoNewsAnUnknownKeyMapFormatIs) {
  EXPECT_EXIT(
      {
        platform::InstallConsoleMessages();
        platform::StartupSucceeded();
        const QLoggingCategory wayland("qt.qpa.wayland");
        const std::uint32_t noKeymap = 0;
        const std::uint32_t unknown = 2;
        qCWarning(wayland) << "unknown keymap format:" << noKeymap;
        qCWarning(wayland) << "unknown keymap format:" << unknown;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^qt\\.qpa\\.wayland: unknown keymap format: 2\n$");
}

TEST(ConsoleMessagesDeathTest, TheProgramsDiagnosticsGoOutUncountedOneLineEach) {
  // The expected output interleaves five toolkit lines, the note before the sixth, and all eight
  // music lines, so the diagnostics go on after the toolkit's limit is reached.
  std::string expected = "^";
  for (int i = 0; i < 8; ++i) {
    if (i < 5) expected += "toolkit " + std::to_string(i) + "\n";
    if (i == 5) expected += "varlo: further toolkit messages are not shown\n";
    expected += "varlo: music: line " + std::to_string(i) + " of a tune  without a break\n";
  }
  EXPECT_EXIT(
      {
        platform::InstallConsoleMessages();
        platform::StartupSucceeded();
        const QLoggingCategory music("varlo.music");
        for (int i = 0; i < 8; ++i) {
          qWarning("toolkit %d", i);
          // The expected text shows the newline and tab each printed as one space, keeping a
          // diagnostic on one line under its "varlo: music: " prefix.
          qCDebug(music, "line %d of a tune\n\twithout a break", i);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), expected + "$");
}

}  // namespace
