#pragma once
// Shared set-up for desktop window tests: a window with its own game state and a recorder
// in place of the music layer, plus helpers to act while the run loop runs.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/Form1Window.h"

// The music commands the window sent, in order.
inline std::vector<std::string>& MusicLog() {
  static std::vector<std::string> log;
  return log;
}

inline std::uint32_t RecordMusic(const char* command, char*, std::uint32_t, std::uintptr_t) {
  MusicLog().emplace_back(command);
  return 0;
}

class FormFixture {
 public:
  FormFixture()
      : form((MusicLog().clear(), &RecordMusic), state),
        Front(Find<QWidget>("Front")),
        cmdRun(Find<QPushButton>("cmdRun")),
        cmdStop(Find<QPushButton>("cmdStop")),
        optWalk(Find<QRadioButton>("optWalk")),
        optRun(Find<QRadioButton>("optRun")),
        optPlod(Find<QRadioButton>("optPlod")) {
    // A click runs the button's `released`, then its `clicked` connections in the order
    // they were made: the window's own handler first, so the one made here runs once the
    // Start handler, and the run loop with it, has returned.
    QObject::connect(cmdRun, &QAbstractButton::released, &form, [this] { ++startDepth_; });
    QObject::connect(cmdRun, &QAbstractButton::clicked, &form, [this] { --startDepth_; });
    form.show();
    form.activateWindow();
    (void)QTest::qWaitForWindowActive(&form);
  }

  // Whether the Start handler, and the run loop it entered, is on the stack.
  bool InStart() const { return startDepth_ > 0; }

  // Presses Start, runs `body` from inside the run loop, then presses Pause unless the
  // body already ended the loop. Returns when the loop has ended.
  void DuringLoop(const std::function<void()>& body) {
    QTimer::singleShot(0, &form, [this, body] {
      body();
      if (form.logic.Running) QTest::mouseClick(cmdStop, Qt::LeftButton);
    });
    QTest::mouseClick(cmdRun, Qt::LeftButton);
  }

  // A step of a script run inside the loop: when `ready` holds, `act` runs once and the
  // script moves on to the next step.
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };

  // Presses Start and plays `steps` from inside the run loop, checking the next step's
  // condition between passes; presses Pause after the last one (or on time-out).
  // Returns whether every step ran.
  bool ScriptInLoop(std::vector<Step> steps, int timeoutMs = 5000) {
    std::size_t next = 0;
    QElapsedTimer elapsed;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
      while (next < steps.size() && steps[next].ready()) steps[next++].act();
      if ((next == steps.size() || elapsed.elapsed() > timeoutMs) && form.logic.Running) {
        poll.stop();
        QTest::mouseClick(cmdStop, Qt::LeftButton);
      }
    });
    elapsed.start();
    poll.start(1);
    QTest::mouseClick(cmdRun, Qt::LeftButton);
    return next == steps.size();
  }

  // Processes events until `done` holds or `timeoutMs` passes; returns whether it held.
  static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > timeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }

  game::GameState state;
  app::Form1Window form;
  // The window's controls, found by their designed names.
  QWidget* Front;
  QPushButton* cmdRun;
  QPushButton* cmdStop;
  QRadioButton* optWalk;
  QRadioButton* optRun;
  QRadioButton* optPlod;

 private:
  template <typename Control>
  Control* Find(const char* name) const {
    return form.findChild<Control*>(QString::fromLatin1(name));
  }

  int startDepth_ = 0;
};
