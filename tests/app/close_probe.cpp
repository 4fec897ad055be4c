// Closes the window while its run loop runs, with a Start click queued behind the close,
// and reports on stdout what happened: one line per frame drawn, "close queued" when the
// close and the click are posted, "start clicked" if that click is ever handled.

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/Form1.h"

namespace {

std::uint32_t NoMusic(const char*, char*, std::uint32_t, std::uintptr_t) { return 0; }

class FrameCounter : public QObject {
 public:
  explicit FrameCounter(Form1& form) : form_(form) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && form_.Running) {
      std::printf("frame\n");
      if (++frames_ == 3) {
        // A click on Start that would arrive right behind the close.
        QCoreApplication::postEvent(&form_, new QCloseEvent);
        QMetaObject::invokeMethod(
            form_.cmdRun, [this] { std::printf("start clicked\n"); }, Qt::QueuedConnection);
        std::printf("close queued\n");
      }
      std::fflush(stdout);
    }
    return false;
  }

 private:
  Form1& form_;
  int frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Form1 form(&NoMusic);
  FrameCounter counter(form);
  form.Front->installEventFilter(&counter);
  form.show();
  QTimer::singleShot(0, &form, [&form] { form.cmdRun->click(); });
  QApplication::exec();
  std::printf("event loop returned\n");
  return 3;
}
