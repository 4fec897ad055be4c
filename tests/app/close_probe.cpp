// Closes the window while its run loop runs, with a Start click queued behind the close,
// and reports on stdout what happened: "frame" for every frame presented, "pass" at the end
// of every pass of the running loop (where it processes events), "close queued" when the
// close and the click are posted, "start clicked" if that click is ever handled.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/Form1Window.h"

namespace {

std::uint32_t NoMusic(const char*, char*, std::uint32_t, std::uintptr_t) { return 0; }

class PassCounter : public QObject {
 public:
  explicit PassCounter(app::Form1Window& form) : form_(form) {
    form.findChild<QWidget*>(QStringLiteral("Front"))->installEventFilter(this);
    // Every pass ends by processing the pending events without waiting, which the event
    // dispatcher announces.
    connect(QAbstractEventDispatcher::instance(QThread::currentThread()), &QAbstractEventDispatcher::awake,
            this, [this] { Pass(); });
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && form_.logic.Running) {
      std::printf("frame\n");
      std::fflush(stdout);
    }
    return false;
  }

 private:
  void Pass() {
    if (!form_.logic.Running) return;
    std::printf("pass\n");
    if (++passes_ == 3) {
      // A click on Start that would arrive right behind the close.
      QCoreApplication::postEvent(&form_, new QCloseEvent);
      QMetaObject::invokeMethod(
          form_.findChild<QPushButton*>(QStringLiteral("cmdRun")), [] { std::printf("start clicked\n"); },
          Qt::QueuedConnection);
      std::printf("close queued\n");
    }
    std::fflush(stdout);
  }

  app::Form1Window& form_;
  int passes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const QApplication app(argc, argv);
  app::Form1Window form(&NoMusic);
  const PassCounter counter(form);
  form.show();
  QTimer::singleShot(0, &form, [&form] { form.findChild<QPushButton*>(QStringLiteral("cmdRun"))->click(); });
  QApplication::exec();
  std::printf("event loop returned\n");
  return 3;
}
