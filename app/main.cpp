// Starts the demo: one window, its tune, and the toolkit's event loop.

#include <QApplication>

#include "app/RunDemo.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return RunDemo();
}
