// Starts the demo: one window, its tune, and the toolkit's event loop.

#include <QApplication>

#include "app/RunDemo.h"
#include "platform/ScaleFactor.h"

int main(int argc, char** argv) {
  platform::UseWholeScaleFactors();
  QApplication application(argc, argv);
  return RunDemo();
}
