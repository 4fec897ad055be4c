// The window as the program builds it, asking the X server for detectable auto-repeat as
// the program does, and printing a line for every key release the view receives:
// "release" for a real one, "release auto-repeat" for one the toolkit marked as repeat.

#include <QApplication>
#include <QKeyEvent>
#include <cstdio>

#include "app/Form1Window.h"
#include "platform/Keyboard.h"

namespace {

std::uint32_t NoMusic(const char*, char*, std::uint32_t, std::uintptr_t) { return 0; }

class ReleaseLogger : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) {
      const bool repeat = static_cast<QKeyEvent*>(event)->isAutoRepeat();
      std::printf(repeat ? "release auto-repeat\n" : "release\n");
      std::fflush(stdout);
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const QApplication application(argc, argv);
  platform::EnableDetectableAutoRepeat();
  app::Form1Window form(&NoMusic);
  ReleaseLogger logger;
  form.findChild<QWidget*>(QStringLiteral("Front"))->installEventFilter(&logger);
  form.show();
  return QApplication::exec();
}
