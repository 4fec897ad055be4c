// Starts the demo: one window, its tune, and the toolkit's event loop.

#include <QApplication>

#include "app/AutoRepeat.h"
#include "app/FirstPaint.h"
#include "app/Form1.h"
#include "audio/LoadingGate.h"
#include "audio/Mci.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  EnableDetectableAutoRepeat();
  // The tune is started while the window is built; its slow set-up waits until the
  // window has shown its first frame.
  audio::HoldBackgroundLoading();
  Form1 form(&audio::mciSendStringA);
  AfterFirstPaint(&form, audio::ReleaseBackgroundLoading);
  form.show();
  return QApplication::exec();
}
