// The demo exactly as app/main.cpp starts it, plus a PassProbe on its view: the run
// loop's passes, and the movement steps taken while Right is held.

#include <QApplication>

#include "PassProbe.h"
#include "app/AutoRepeat.h"
#include "app/FirstPaint.h"
#include "app/Form1.h"
#include "audio/LoadingGate.h"
#include "audio/Mci.h"
#include "game/KeyTable.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  EnableDetectableAutoRepeat();
  // The tune is started while the window is built; its slow set-up waits until the
  // window has shown its first frame.
  audio::HoldBackgroundLoading();
  Form1 form(&audio::mciSendStringA);
  AfterFirstPaint(&form, audio::ReleaseBackgroundLoading);

  // Every movement step schedules the next one, so each new NextMoveTime is one step.
  std::int32_t lastScheduled = form.State().NextMoveTime;
  std::int64_t steps = 0;
  new PassProbe(form.Front, [&form, &lastScheduled, &steps] {
    const game::GameState& state = form.State();
    if (state.NextMoveTime != lastScheduled) {
      lastScheduled = state.NextMoveTime;
      if (form.Keys.IsHeld(game::kKeyRight)) ++steps;
    }
    return PassProbe::Extra{steps, state.PlayerX};
  });

  form.show();
  return QApplication::exec();
}
