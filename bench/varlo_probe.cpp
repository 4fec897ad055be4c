// The demo exactly as the program starts it (app/main.cpp, built into this program too),
// plus a PassProbe on its view once the event loop runs: the frames presented, and the
// movement steps taken while Right is held.

#include <QApplication>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "PassProbe.h"
#include "app/Form1Window.h"

namespace {

void AttachProbe() {
  // Runs when each application object is made; the window is there once its loop runs.
  QTimer::singleShot(0, qApp, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (qobject_cast<app::Form1Window*>(window) == nullptr) continue;
      // Every movement step schedules the next one, so each new NextMoveTime is one step;
      // with only Right held, a step taken while moving is one Right drove.
      auto lastScheduled = std::make_shared<std::int32_t>(Move::State.NextMoveTime);
      auto steps = std::make_shared<std::int64_t>(0);
      new PassProbe(window->findChild<QWidget*>(QStringLiteral("Front")), [lastScheduled, steps] {
        const game::GameState& state = Move::State;
        if (state.NextMoveTime != *lastScheduled) {
          *lastScheduled = state.NextMoveTime;
          if (state.Moving) ++*steps;
        }
        return PassProbe::Extra{*steps, state.PlayerX};
      });
    }
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(AttachProbe)
