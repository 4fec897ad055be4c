// Running something once a window has shown its first frame.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace {

TEST(FirstPaint, ActionRunsOnceAfterTheWindowsFirstPaintHasFinished) {
  QWidget window;
  window.resize(40, 30);
  std::vector<std::string> events;
  // Records the child's own paint, so the test can tell whether the whole first paint of the
  // window came before the action.
  struct PaintRecorder : QWidget {
    using QWidget::QWidget;
    std::vector<std::string>* events = nullptr;
    void paintEvent(QPaintEvent*) override { events->push_back("child painted"); }
  };
  auto* child = new PaintRecorder(&window);
  child->events = &events;
  child->setGeometry(0, 0, 20, 20);
  platform::AfterFirstPaint(&window, [&events] { events.push_back("action"); });

  // Running pending events before show() checks that AfterFirstPaint does nothing on its own.
  QCoreApplication::processEvents();
  EXPECT_TRUE(events.empty()) << "nothing before the window is shown";
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(50);
  // Forces a second paint; the wait after it gives any second action time to run, which the count
  // below must rule out.
  window.repaint();  // a later paint runs nothing again
  QTest::qWait(50);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "child painted") << "the whole first paint comes before the action";
  EXPECT_EQ(std::count(events.begin(), events.end(), "action"), 1);
  // Index 1 puts the action straight after the child's paint, with nothing between them.
  EXPECT_EQ(std::find(events.begin(), events.end(), "action") - events.begin(), 1)
      << "right after that paint";
}

}  // namespace
