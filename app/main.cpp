// The desktop program's start, top to bottom: the desktop's checks in the order they must
// act (before the display, the display, the keyboard), then the music and the window, and
// the toolkit's event loop until the window is closed. Without a window system, with a
// display that does not answer or cannot show the window, or when the display goes away
// later, the program ends with one line on stderr and exit status 1.

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/Form1Window.h"
#include "audio/Mci.h"
#include "platform/Console.h"
#include "platform/Display.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"
#include "player/Sequencer.h"

int main(int argc, char** argv) {
  // Before the display: what is written on stderr, and what the toolkit reads as it connects.
  platform::KeepErrorOutputFromBlocking();
  if (!platform::EnoughFileDescriptors()) return EXIT_FAILURE;
  platform::InstallConsoleMessages();
  platform::UseWholeScaleFactors();
  platform::LeaveOutSilentSessionBus();

  // The display.
  const std::unique_ptr<QApplication> application = platform::ConnectToDisplay(argc, argv);
  if (!platform::DisplayCanShowTheDemo()) return EXIT_FAILURE;
  // The window's application id: the name of the installed desktop entry.
  QGuiApplication::setDesktopFileName(QStringLiteral(VARLO_APP_ID));

  // The keyboard.
  platform::EnableDetectableAutoRepeat();
  platform::KeepKeymapOnKeyboardSwitch();

  // The music: the tune is opened and started while the window is built, and its slow
  // set-up waits until the window has shown its first frame.
  platform::SayMusicDiagnostics();
  audio::UseTunePlayers(player::SequencerPlayers({.soundFont = player::TuneSoundFont()}));
  player::HoldBackgroundLoading();

  // The window.
  app::Form1Window form(&audio::mciSendStringA);
  platform::AfterFirstPaint(&form, player::ReleaseBackgroundLoading);
  form.show();
  return QApplication::exec();
}
