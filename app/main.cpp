// Starts the demo: one window, its tune, and the toolkit's event loop.

#include <QApplication>

#include "app/AutoRepeat.h"
#include "app/Form1.h"
#include "audio/Mci.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  EnableDetectableAutoRepeat();
  Form1 form(&audio::mciSendStringA);
  form.show();
  return QApplication::exec();
}
