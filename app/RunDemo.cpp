#include "app/RunDemo.h"

#include <QApplication>
#include <cstdlib>

#include "app/Form1Window.h"
#include "audio/LoadingGate.h"
#include "audio/Mci.h"
#include "audio/MciDevices.h"
#include "audio/Sequencer.h"
#include "platform/ConsoleMessages.h"
#include "platform/Diagnostics.h"
#include "platform/DisplayCheck.h"
#include "platform/FirstPaint.h"
#include "platform/ScaleFactor.h"
#include "platform/X11Keyboard.h"

int RunDemo(int& argc, char** argv, const std::function<void(app::Form1Window&)>& attach) {
  platform::InstallConsoleMessages();
  platform::UseWholeScaleFactors();
  QApplication application(argc, argv);
  platform::StartupSucceeded();
  if (!platform::DisplayCanShowTheDemo()) return EXIT_FAILURE;
  // The window's application id: the name of the installed desktop entry.
  QGuiApplication::setDesktopFileName(QStringLiteral(VARLO_APP_ID));
  platform::EnableDetectableAutoRepeat();
  platform::KeepKeymapOnKeyboardSwitch();
  platform::SayMusicDiagnostics();
  audio::UseTunePlayers(audio::SequencerPlayers());
  // The tune is started while the window is built; its slow set-up waits until the
  // window has shown its first frame.
  audio::HoldBackgroundLoading();
  app::Form1Window form(&audio::mciSendStringA);
  platform::AfterFirstPaint(&form, audio::ReleaseBackgroundLoading);
  if (attach) attach(form);
  form.show();
  return QApplication::exec();
}
