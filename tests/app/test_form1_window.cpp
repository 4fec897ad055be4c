// The window on the headless platform: its design, its handlers, the keyboard focus and
// how Start, Pause, the pace options, Escape and closing drive the run loop.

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

TEST(Form1Design, WindowAndControlsAsDesigned) {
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
      {form.Front, ToQRect(design::kFront), {}},         {form.optPlod, ToQRect(design::kOptPlod), "Plod"},
      {form.optWalk, ToQRect(design::kOptWalk), "Walk"}, {form.optRun, ToQRect(design::kOptRun), "Run"},
      {form.cmdRun, ToQRect(design::kCmdRun), "&Start"}, {form.cmdStop, ToQRect(design::kCmdStop), "&Pause"},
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
  EXPECT_TRUE(form.optWalk->isChecked());
  EXPECT_FALSE(form.optRun->isChecked());
  EXPECT_FALSE(form.optPlod->isChecked());
  EXPECT_TRUE(form.cmdRun->isEnabled());
  EXPECT_TRUE(form.cmdStop->isEnabled());
  EXPECT_TRUE(ViewIsAllWhite(form));  // blank until Start
}

TEST(Form1Design, FocusStartsOnTheViewAndTabFollowsTheDesignedOrder) {
  Fixture f;
  app::Form1Window& form = f.form;
  EXPECT_EQ(QApplication::focusWidget(), form.Front);
  const std::vector<QWidget*> order = {form.cmdRun, form.cmdStop, form.optWalk, form.Front};
  QWidget* nobody = nullptr;  // key events to whatever has the focus
  for (QWidget* expected : order) {
    QTest::keyClick(nobody, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
  }
}

TEST(Form1Load, OpensAndPlaysTheTuneThenSetsUp) {
  Fixture f;
  EXPECT_EQ(MusicLog(), (std::vector<std::string>{"open tune.mid type sequencer alias tune", "play tune"}));
  const game::GameState& s = f.state;
  EXPECT_EQ(f.form.logic.Speed, 10);
  EXPECT_EQ(s.MoveDelay, 10);
  EXPECT_EQ(f.form.logic.Back.ScaleWidth(), static_cast<float>(design::kFront.width));
  EXPECT_EQ(f.form.logic.Back.ScaleHeight(), static_cast<float>(design::kFront.height));
  EXPECT_EQ(s.BackDC, f.form.logic.Back.hDC());
  EXPECT_EQ(s.FrontDC, f.form.logic.Front.hDC());
  EXPECT_EQ(s.PlayerDC, f.form.logic.picPlayer.hDC());
  EXPECT_EQ(s.TileDC, f.form.logic.picTile[0].hDC());
  EXPECT_NE(s.BackDC, 0);
  EXPECT_EQ(s.TileWidth, design::kTileSize);
  EXPECT_EQ(s.TileHeight, design::kTileSize);
  EXPECT_EQ(s.PlayerX, 0.0f);
  EXPECT_EQ(s.PlayerY, 0.0f);
  EXPECT_FALSE(f.form.logic.Running);
  EXPECT_TRUE(ViewIsAllWhite(f.form));  // loading runs no pass of the loop
}

TEST(Form1Buttons, StartAndPauseSwapTheButtonsAndDrive) {
  Fixture f;
  app::Form1Window& form = f.form;
  bool sawRunning = false;
  f.DuringLoop([&] {
    sawRunning = form.logic.Running && f.InStart();
    EXPECT_FALSE(form.cmdRun->isEnabled());
    EXPECT_TRUE(form.cmdStop->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), form.Front);
  });
  EXPECT_TRUE(sawRunning);
  EXPECT_FALSE(form.logic.Running);
  EXPECT_FALSE(f.InStart());
  EXPECT_TRUE(form.cmdRun->isEnabled());
  EXPECT_FALSE(form.cmdStop->isEnabled());
  EXPECT_FALSE(ViewIsAllWhite(form));  // frames were drawn
}

TEST(Form1Buttons, PauseBeforeAnyStartOnlySwapsTheButtons) {
  Fixture f;
  QTest::mouseClick(f.form.cmdStop, Qt::LeftButton);
  EXPECT_FALSE(f.form.logic.Running);
  EXPECT_TRUE(f.form.cmdRun->isEnabled());
  EXPECT_FALSE(f.form.cmdStop->isEnabled());
  EXPECT_TRUE(ViewIsAllWhite(f.form));
}

TEST(Form1Buttons, AccessKeysPressStartAndPause) {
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
  EXPECT_TRUE(form.cmdRun->isEnabled());
  EXPECT_FALSE(form.cmdStop->isEnabled());
}

TEST(Form1Options, ChosenWhileStoppedStoresThePaceAndDrawsNothing) {
  Fixture f;
  app::Form1Window& form = f.form;
  struct Case {
    QRadioButton* option;
    std::int16_t delay;
  };
  const Case cases[] = {{form.optRun, 1}, {form.optPlod, 20}, {form.optWalk, 10}};
  for (const Case& c : cases) {
    ChooseOption(c.option);
    EXPECT_EQ(form.logic.Speed, c.delay);
    EXPECT_EQ(f.state.MoveDelay, c.delay);
    EXPECT_EQ(QApplication::focusWidget(), form.Front);
  }
  EXPECT_FALSE(form.logic.Running);
  EXPECT_TRUE(ViewIsAllWhite(form));
}

TEST(Form1Options, ChosenWhileRunningApplyAtOnceAndNestingStaysBounded) {
  Fixture f;
  app::Form1Window& form = f.form;
  f.DuringLoop([&] {
    f.state.PlayerX = 40.0f;
    f.state.Direction = game::kFacingRight;
    ChooseOption(form.optPlod);  // returns: the loop below goes on
    EXPECT_EQ(f.state.MoveDelay, 20);
    EXPECT_TRUE(form.logic.Running);
    EXPECT_EQ(QApplication::focusWidget(), form.Front);
    EXPECT_EQ(f.state.PlayerX, 40.0f);
    EXPECT_EQ(f.state.Direction, game::kFacingRight);
    // Thousands of choices: each returns at once, none stacks another loop.
    QRadioButton* options[] = {form.optRun, form.optWalk, form.optPlod};
    for (int i = 0; i < 3000; ++i) ChooseOption(options[i % 3]);
    EXPECT_EQ(f.state.MoveDelay, 20);
    EXPECT_TRUE(f.InStart());
  });
  EXPECT_FALSE(f.InStart());
}

TEST(Form1Keys, ViewKeepsTheKeyTable) {
  Fixture f;
  app::Form1Window& form = f.form;
  QTest::keyPress(form.Front, Qt::Key_Right);
  EXPECT_TRUE(form.logic.Keys.IsHeld(game::kKeyRight));
  // An auto-repeat release is not the key coming up.
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(form.Front, &repeatRelease);
  EXPECT_TRUE(form.logic.Keys.IsHeld(game::kKeyRight));
  QTest::keyRelease(form.Front, Qt::Key_Right);
  EXPECT_FALSE(form.logic.Keys.IsHeld(game::kKeyRight));

  const std::pair<Qt::Key, int> codes[] = {
      {Qt::Key_Escape, 27}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Down, 40}, {Qt::Key_A, 65}};
  for (const auto& [key, code] : codes) {
    QTest::keyPress(form.Front, key);
    EXPECT_TRUE(form.logic.Keys.IsHeld(code)) << code;
    QTest::keyRelease(form.Front, key);
    EXPECT_FALSE(form.logic.Keys.IsHeld(code)) << code;
  }
  // A key without a code (a function key) is not recorded at all.
  QTest::keyPress(form.Front, Qt::Key_F1);
  EXPECT_EQ(form.logic.Keys, game::KeyTable{});
  QTest::keyRelease(form.Front, Qt::Key_F1);
}

TEST(Form1Keys, LosingTheWindowToAnotherReleasesEveryKeyButAButtonTakingTheFocusDoesNot) {
  Fixture f;
  app::Form1Window& form = f.form;
  QWidget* focused = nullptr;  // keys go wherever the focus is
  // Focus moving to a control of the window: the key comes up there, unseen by the view.
  QTest::keyPress(focused, Qt::Key_Right);
  form.cmdRun->setFocus();
  QTest::keyRelease(focused, Qt::Key_Right);
  EXPECT_TRUE(form.logic.Keys.IsHeld(game::kKeyRight));
  form.Front->setFocus();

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
  QTest::keyPress(form.Front, Qt::Key_Left);
  EXPECT_TRUE(form.logic.Keys.IsHeld(game::kKeyLeft));
}

TEST(Form1Keys, HeldArrowRightAfterStartMovesAndTurns) {
  Fixture f;
  QWidget* focused = nullptr;  // keys go wherever the focus is: Start left it on the view
  const bool ran = f.ScriptInLoop({
      {[] { return true; }, [&] { QTest::keyPress(focused, Qt::Key_Right); }},
      {[&] { return f.state.PlayerX >= 5.0f; },
       [&] {
         EXPECT_EQ(f.state.Direction, game::kFacingRight);
         QTest::keyRelease(focused, Qt::Key_Right);
       }},
      {[&] { return !f.state.Moving; }, [&] { EXPECT_EQ(f.state.Frame, 0); }},
  });
  EXPECT_TRUE(ran);
}

TEST(Form1Keys, EscapeHeldAtStartRunsExactlyOnePass) {
  Fixture f;
  app::Form1Window& form = f.form;
  QTest::keyPress(form.Front, Qt::Key_Escape);  // down on the view, not yet up
  int paints = 0;
  struct PaintCounter : QObject {
    int& count;
    explicit PaintCounter(int& c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count;
      return false;
    }
  } counter(paints);
  form.Front->installEventFilter(&counter);
  QTest::mouseClick(form.cmdRun, Qt::LeftButton);
  form.Front->removeEventFilter(&counter);
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(form.logic.Running);
  EXPECT_FALSE(form.cmdRun->isEnabled());  // Escape leaves the buttons alone
  EXPECT_TRUE(form.cmdStop->isEnabled());
  EXPECT_FALSE(ViewIsAllWhite(form));
}

TEST(Form1Keys, EscapeDuringTheLoopStopsItThenPauseAndStartResume) {
  Fixture f;
  app::Form1Window& form = f.form;
  QTimer::singleShot(0, &form, [&] {
    f.state.PlayerX = 30.0f;
    f.state.Direction = game::kFacingLeft;
    QTest::keyClick(form.Front, Qt::Key_Escape);
    QTest::keyPress(form.Front, Qt::Key_Escape);
  });
  QTest::mouseClick(form.cmdRun, Qt::LeftButton);  // returns once Escape ended the loop
  EXPECT_FALSE(form.logic.Running);
  EXPECT_FALSE(form.cmdRun->isEnabled());
  QTest::keyRelease(form.Front, Qt::Key_Escape);
  QTest::mouseClick(form.cmdStop, Qt::LeftButton);
  ASSERT_TRUE(form.cmdRun->isEnabled());
  f.DuringLoop([&] {
    EXPECT_EQ(f.state.PlayerX, 30.0f);
    EXPECT_EQ(f.state.Direction, game::kFacingLeft);
  });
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

TEST(Form1Draw, PresentsAFrameOnlyWhenWhatItShowsChangesOrAfterASetUp) {
  Fixture f;
  app::Form1Window& form = f.form;
  FakeClock clock(5000);  // moves only when told
  PaintsAndPasses count(form.Front);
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
         ChooseOption(form.optRun);  // a fresh set-up: the next pass presents again
       }},
      {passesGoneBy(3),
       [&] {
         // The option's own refresh, then the present after the set-up: the whole view.
         EXPECT_EQ(count.paints, paints + 2);
         EXPECT_EQ(count.painted, form.Front->rect());
         f.state.PlayerX = 10.0f;
         QTest::keyPress(form.Front, Qt::Key_Right);
         clock.Advance(500);
         mark();
       }},
      {[&] { return f.state.PlayerX == 11.0f; },
       [&] {
         // The step moved the player, turned it and flipped its walk frame: one present.
         EXPECT_EQ(f.state.Frame, 1);
         EXPECT_EQ(count.paints, paints + 1);
         QTest::keyRelease(form.Front, Qt::Key_Right);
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
TEST(Form1Draw, AfterTheWindowSystemLosesThePictureEveryControlPaintsAgain) {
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

TEST(Form1Close, ClosingDuringTheLoopEndsTheProgramAtOnce) {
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
