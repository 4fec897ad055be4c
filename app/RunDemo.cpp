#include "app/RunDemo.h"

#include <QApplication>
#include <cstdlib>
#include <optional>

#include "app/Form1Window.h"
#include "platform/Sequencer.h"
#include "audio/Mci.h"
#include "platform/Sequencer.h"
#include "platform/ConsoleMessages.h"
#include "platform/DescriptorLimit.h"
#include "platform/Diagnostics.h"
#include "platform/DisplayCheck.h"
#include "platform/DisplayDeadline.h"
#include "platform/DisplayLoss.h"
#include "platform/ErrorOutput.h"
#include "platform/FirstPaint.h"
#include "platform/ScaleFactor.h"
#include "platform/SessionBus.h"
#include "platform/X11Keyboard.h"

int RunDemo(int& argc, char** argv, const std::function<void(app::Form1Window&)>& attach) {
  platform::KeepErrorOutputFromBlocking();
  if (!platform::EnoughFileDescriptors()) return EXIT_FAILURE;
  platform::InstallConsoleMessages();
  platform::UseWholeScaleFactors();
  platform::LeaveOutSilentSessionBus();
  platform::EndForLostDisplayWhileConnecting();
  std::optional<QApplication> application;
  {
    const platform::DisplayDeadline deadline;
    application.emplace(argc, argv);
    // Scale factors the window cannot be shown at are known only once the toolkit has
    // read the screens: it reads them again with the factors replaced.
    if (!platform::ScaleFactorsFitScreens()) {
      application.reset();
      platform::EndForLostDisplayWhileConnecting();
      application.emplace(argc, argv);
    }
  }
  platform::StartupSucceeded();
  if (!platform::DisplayCanShowTheDemo()) return EXIT_FAILURE;
  // The window's application id: the name of the installed desktop entry.
  QGuiApplication::setDesktopFileName(QStringLiteral(VARLO_APP_ID));
  platform::EnableDetectableAutoRepeat();
  platform::KeepKeymapOnKeyboardSwitch();
  platform::SayMusicDiagnostics();
  audio::UseTunePlayers(platform::SequencerPlayers());
  // The tune is started while the window is built; its slow set-up waits until the
  // window has shown its first frame.
  platform::HoldBackgroundLoading();
  app::Form1Window form(&audio::mciSendStringA);
  platform::AfterFirstPaint(&form, platform::ReleaseBackgroundLoading);
  if (attach) attach(form);
  form.show();
  return QApplication::exec();
}
