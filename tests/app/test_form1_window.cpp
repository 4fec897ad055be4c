// The desktop window's own wiring on the headless platform: the controls built as designed,
// each control and key reaching its handler in the window's logic, what the logic asks
// shown on screen (buttons, focus, frames), the picture repainted after the window system
// lost it, and closing ending the program. What the handlers do is tested in tests/form.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>

#include "game/Design.h"
#include "support/FakeClock.h"
#include "support/FormFixture.h"

namespace {

using Fixture = FormFixture;

// Clicks an option on its indicator: the rest of the control's width does not react.
void ChooseOption(QRadioButton* option) {
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

QRect ToQRect(const design::Rect& r) { return {r.left, r.top, r.width, r.height}; }

bool ViewIsAllWhite(const app::Form1Window& form) {
  const auto pixels = form.logic.Front.Image().pixels;
  return std::all_of(pixels.begin(), pixels.end(), [](render::Pixel p) { return p == render::kWhite; });
}

TEST(Form1WindowDesign, WindowAndControlsAsDesigned) {
  Fixture f;
  app::Form1Window& form = f.form;
  EXPECT_EQ(form.windowTitle(), "Control Varlo");
  EXPECT_EQ(form.size(), QSize(design::kClientWidth, design::kClientHeight));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());  // not resizable
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

  struct Control {
    QWidget* widget;
    QRect geometry;
    QString caption;
  };
  const Control controls[] = {
      {f.Front, ToQRect(design::kFront), {}},         {f.optPlod, ToQRect(design::kOptPlod), "Plod"},
      {f.optWalk, ToQRect(design::kOptWalk), "Walk"}, {f.optRun, ToQRect(design::kOptRun), "Run"},
      {f.cmdRun, ToQRect(design::kCmdRun), "&Start"}, {f.cmdStop, ToQRect(design::kCmdStop), "&Pause"},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    EXPECT_EQ(c.widget->geometry(), c.geometry);
    EXPECT_TRUE(c.widget->isVisible());
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
      EXPECT_EQ(button->text(), c.caption);
    }
  }
  // The hidden surfaces (buffer, sprite sheet, tile) are never seen: they are no widgets,
  // and nothing the window shows lies outside its design's rectangle.
  const auto children = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(children.size(), std::size(controls));
  for (const QWidget* child : children) EXPECT_TRUE(form.rect().contains(child->geometry()));
  EXPECT_EQ(form.logic.picPlayer.Image().width, design::kSheetWidth);
  EXPECT_EQ(form.logic.picPlayer.Image().height, design::kSheetHeight);
  EXPECT_EQ(form.logic.picTile[0].Image().width, design::kTileSize);
  EXPECT_EQ(form.logic.picTile[0].Image().height, design::kTileSize);
  EXPECT_TRUE(f.optWalk->isChecked());
  EXPECT_FALSE(f.optRun->isChecked());
  EXPECT_FALSE(f.optPlod->isChecked());
  EXPECT_TRUE(f.cmdRun->isEnabled());
  EXPECT_TRUE(f.cmdStop->isEnabled());
  EXPECT_TRUE(ViewIsAllWhite(form));  // blank until Start
}

TEST(Form1WindowDesign, FocusStartsOnTheViewAndTabFollowsTheDesignedOrder) {
  Fixture f;
  EXPECT_EQ(QApplication::focusWidget(), f.Front);
  const std::vector<QWidget*> order = {f.cmdRun, f.cmdStop, f.optWalk, f.Front};
  QWidget* nobody = nullptr;  // key events to whatever has the focus
  for (QWidget* expected : order) {
    QTest::keyClick(nobody, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
}

TEST(Form1WindowWiring, StartAndPauseReachTheirHandlersAndTheButtonsShowIt) {
  Fixture f;
  app::Form1Window& form = f.form;
  bool sawRunning = false;
  f.DuringLoop([&] {
    sawRunning = form.logic.Running && f.InStart();
    EXPECT_FALSE(f.cmdRun->isEnabled());
    EXPECT_TRUE(f.cmdStop->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), f.Front);
  });
  EXPECT_TRUE(sawRunning);
  EXPECT_FALSE(form.logic.Running);
  EXPECT_FALSE(f.InStart());
  EXPECT_TRUE(f.cmdRun->isEnabled());
  EXPECT_FALSE(f.cmdStop->isEnabled());
  EXPECT_FALSE(ViewIsAllWhite(form));  // frames were drawn
}

TEST(Form1WindowButtons, AccessKeysPressStartAndPause) {
  Fixture f;
  app::Form1Window& form = f.form;
  bool sawLoop = false;
  // Alt+P goes in from inside the loop that Alt+S started.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &form, [&] {
    if (f.InStart() && !sawLoop) {
      sawLoop = true;
      QTest::keyClick(&form, Qt::Key_P, Qt::AltModifier);
    }
  });
  poll.start(10);
  QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
  EXPECT_TRUE(Fixture::WaitUntil([&] { return sawLoop && !f.InStart(); }));
  EXPECT_TRUE(f.cmdRun->isEnabled());
  EXPECT_FALSE(f.cmdStop->isEnabled());
}

TEST(Form1WindowWiring, EachOptionReachesItsHandler) {
  Fixture f;
  app::Form1Window& form = f.form;
  struct Case {
    QRadioButton* option;
    std::int16_t delay;
  };
  const Case cases[] = {{f.optRun, 1}, {f.optPlod, 20}, {f.optWalk, 10}};
  for (const Case& c : cases) {
    ChooseOption(c.option);
    EXPECT_EQ(form.logic.Speed, c.delay);
    EXPECT_EQ(f.state.MoveDelay, c.delay);
    EXPECT_EQ(QApplication::focusWidget(), f.Front);
  }
  EXPECT_FALSE(form.logic.Running);
  EXPECT_TRUE(ViewIsAllWhite(form));
}

TEST(Form1WindowKeys, ViewKeepsTheKeyTable) {
  Fixture f;
  app::Form1Window& form = f.form;
  QTest::keyPress(f.Front, Qt::Key_Right);
  EXPECT_TRUE(form.logic.Keys.IsHeld(game::kKeyRight));
  // An auto-repeat release is not the key coming up.
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(f.Front, &repeatRelease);
  EXPECT_TRUE(form.logic.Keys.IsHeld(game::kKeyRight));
  QTest::keyRelease(f.Front, Qt::Key_Right);
  EXPECT_FALSE(form.logic.Keys.IsHeld(game::kKeyRight));

  const std::pair<Qt::Key, int> codes[] = {
      {Qt::Key_Escape, 27}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Down, 40}, {Qt::Key_A, 65}};
  for (const auto& [key, code] : codes) {
    QTest::keyPress(f.Front, key);
    EXPECT_TRUE(form.logic.Keys.IsHeld(code)) << code;
    QTest::keyRelease(f.Front, key);
    EXPECT_FALSE(form.logic.Keys.IsHeld(code)) << code;
  }
  // A key without a code (a function key) is not recorded at all.
  QTest::keyPress(f.Front, Qt::Key_F1);
  EXPECT_EQ(form.logic.Keys, game::KeyTable{});
  QTest::keyRelease(f.Front, Qt::Key_F1);
}

TEST(Form1WindowKeys, LosingTheWindowToAnotherReleasesEveryKeyButAButtonTakingTheFocusDoesNot) {
  Fixture f;
  app::Form1Window& form = f.form;
  QWidget* focused = nullptr;  // keys go wherever the focus is
  // Focus moving to a control of the window: the key comes up there, unseen by the view.
  QTest::keyPress(focused, Qt::Key_Right);
  f.cmdRun->setFocus();
  QTest::keyRelease(focused, Qt::Key_Right);
  EXPECT_TRUE(form.logic.Keys.IsHeld(game::kKeyRight));
  f.Front->setFocus();

  // Another window taking the keyboard: every key of the table comes up.
  QTest::keyPress(focused, Qt::Key_Down);
  QTest::keyPress(focused, Qt::Key_Escape);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QTest::keyRelease(focused, Qt::Key_Down);
  for (int code = 0; code < game::KeyTable::kSize; ++code) EXPECT_FALSE(form.logic.Keys.IsHeld(code)) << code;

  // Back on the window, keys are recorded as before.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyPress(f.Front, Qt::Key_Left);
  EXPECT_TRUE(form.logic.Keys.IsHeld(game::kKeyLeft));
}

// Counts the paints of a widget and the passes of the run loop (each pass ends by
// processing events without waiting, which the event dispatcher announces).
struct PaintsAndPasses : QObject {
  int paints = 0;
  int passes = 0;
  QRect painted;  // what the last paint covered
  explicit PaintsAndPasses(QWidget* view) {
    view->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
            [this] { ++passes; });
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      painted = static_cast<QPaintEvent*>(e)->rect();
    }
    return false;
  }
};

TEST(Form1WindowDraw, PresentsAFrameOnlyWhenWhatItShowsChangesOrAfterASetUp) {
  Fixture f;
  app::Form1Window& form = f.form;
  FakeClock clock(5000);  // moves only when told
  PaintsAndPasses count(f.Front);
  int paints = 0;  // paints when a step began
  int passes = 0;  // passes when a step began
  render::PixelImage shown;
  const auto mark = [&] {
    paints = count.paints;
    passes = count.passes;
  };
  const auto passesGoneBy = [&](int n) { return [&, n] { return count.passes >= passes + n; }; };
  const bool ran = f.ScriptInLoop({
      {[&] { return count.passes >= 3; },
       [&] {
         EXPECT_EQ(count.paints, 1) << "the first pass presents, the next ones show the same";
         shown = form.logic.Front.Image();
         mark();
         clock.Advance(500);  // steps fall due with no arrow held: nothing to show
       }},
      {passesGoneBy(20),
       [&] {
         EXPECT_EQ(count.paints, paints);
         EXPECT_EQ(form.logic.Front.Image().pixels, shown.pixels);
         f.state.PlayerX = 10.4f;  // drawn at 10: a new picture
         mark();
       }},
      {passesGoneBy(3),
       [&] {
         EXPECT_EQ(count.paints, paints + 1);
         EXPECT_EQ(count.painted, QRect(0, 0, 42, 32)) << "the player's old and new places only";
         f.state.PlayerX = 9.6f;  // still drawn at 10
         mark();
       }},
      {passesGoneBy(3),
       [&] {
         EXPECT_EQ(count.paints, paints);
         f.state.Direction = game::kFacingDown;
         mark();
       }},
      {passesGoneBy(3),
       [&] {
         EXPECT_EQ(count.paints, paints + 1);
         mark();
         ChooseOption(f.optRun);  // a fresh set-up: the next pass presents again
       }},
      {passesGoneBy(3),
       [&] {
         // The option's own refresh, then the present after the set-up: the whole view.
         EXPECT_EQ(count.paints, paints + 2);
         EXPECT_EQ(count.painted, f.Front->rect());
         f.state.PlayerX = 10.0f;
         QTest::keyPress(f.Front, Qt::Key_Right);
         clock.Advance(500);
         mark();
       }},
      {[&] { return f.state.PlayerX == 11.0f; },
       [&] {
         // The step moved the player, turned it and flipped its walk frame: one present.
         EXPECT_EQ(f.state.Frame, 1);
         EXPECT_EQ(count.paints, paints + 1);
         QTest::keyRelease(f.Front, Qt::Key_Right);
         mark();
       }},
      {passesGoneBy(3),
       [&] {
         EXPECT_EQ(f.state.Frame, 0);  // at rest again: one more present
         EXPECT_EQ(count.paints, paints + 1);
       }},
  });
  EXPECT_TRUE(ran);
}

// The window system can take away what the window showed: after a new window state, an
// exposure or a new size, every control paints all of itself again, the view included,
// although nothing it shows has changed.
TEST(Form1WindowDraw, AfterTheWindowSystemLosesThePictureEveryControlPaintsAgain) {
  struct Loss {
    const char* what;
    std::function<void(QWindow*)> cause;
  };
  const Loss losses[] = {
      {"a new window state", [](QWindow* window) { window->setWindowStates(Qt::WindowFullScreen); }},
      {"an exposure",
       [](QWindow* window) {
         QExposeEvent exposed(QRegion(QRect(QPoint(0, 0), window->size())));
         QCoreApplication::sendEvent(window, &exposed);
       }},
      {"a new size", [](QWindow* window) { window->resize(window->width() + 40, window->height() + 30); }},
  };
  // What each control painted of itself since it was last cleared.
  struct Painted : QObject {
    std::map<QObject*, QRegion> regions;
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Paint) regions[watched] += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  };
  for (const Loss& loss : losses) {
    SCOPED_TRACE(loss.what);
    Fixture f;
    app::Form1Window& form = f.form;
    const auto controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(Fixture::WaitUntil([&] { return form.windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();  // the first paints are done
    Painted painted;
    for (QWidget* control : controls) control->installEventFilter(&painted);
    loss.cause(form.windowHandle());
    const auto allPainted = [&] {
      return std::all_of(controls.begin(), controls.end(),
                         [&](QWidget* c) { return painted.regions[c].contains(c->rect()); });
    };
    EXPECT_TRUE(Fixture::WaitUntil(allPainted, 2000));
    for (QWidget* control : controls) {
      EXPECT_EQ(painted.regions[control], QRegion(control->rect())) << control->objectName().toStdString();
    }
  }
}

TEST(Form1WindowClose, ClosingDuringTheLoopEndsTheProgramAtOnce) {
  QProcess probe;
  probe.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  probe.start(QStringLiteral(CLOSE_PROBE), {});
  ASSERT_TRUE(probe.waitForFinished(20000));
  const QString output = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
  // The first frame was shown; no pass and no frame after the close, and the click queued
  // behind it never handled.
  EXPECT_TRUE(output.contains(QStringLiteral("frame\n"))) << output.toStdString();
  EXPECT_TRUE(output.endsWith(QStringLiteral("pass\nclose queued\n"))) << output.toStdString();
  EXPECT_EQ(output.count(QStringLiteral("pass\n")), 3) << output.toStdString();
  EXPECT_FALSE(output.contains(QStringLiteral("start clicked")));
}

}  // namespace
