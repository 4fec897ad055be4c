// The view's keys: a physical key (its native scan code) comes up as the key code it went
// down as, even when the key map has changed while it was held.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "platform/PictureView.h"
#include "render/PictureBox.h"

namespace {

// Native scan codes of two physical keys (the X server's codes of Left and Right).
constexpr quint32 kLeftKey = 113;
constexpr quint32 kRightKey = 114;

struct KeyEvent {
  QEvent::Type type;
  int qtKey;  // what the key map says the physical key is, at this event
  quint32 scanCode;
  bool autoRepeat = false;
};

struct Case {
  std::string name;
  std::vector<KeyEvent> events;
  std::vector<int> downs;  // key codes reported, in order
  std::vector<int> ups;
};

TEST(PictureView, KeysComeUpAsTheKeysTheyWentDownAs) {
  const std::vector<Case> cases = {
      {"the key map swapped Left and Right while Right was held",
       {{QEvent::KeyPress, Qt::Key_Right, kRightKey}, {QEvent::KeyRelease, Qt::Key_Left, kRightKey}},
       {39},
       {39}},
      {"a repeat after the swap repeats the key held",
       {{QEvent::KeyPress, Qt::Key_Right, kRightKey},
        {QEvent::KeyPress, Qt::Key_Left, kRightKey, true},
        {QEvent::KeyRelease, Qt::Key_Left, kRightKey}},
       {39, 39},
       {39}},
      {"two keys held across a swap",
       {{QEvent::KeyPress, Qt::Key_Right, kRightKey},
        {QEvent::KeyPress, Qt::Key_Left, kLeftKey},
        {QEvent::KeyRelease, Qt::Key_Left, kRightKey},
        {QEvent::KeyRelease, Qt::Key_Right, kLeftKey}},
       {39, 37},
       {39, 37}},
      {"a key pressed again after its release reads the key map anew",
       {{QEvent::KeyPress, Qt::Key_Right, kRightKey},
        {QEvent::KeyRelease, Qt::Key_Right, kRightKey},
        {QEvent::KeyPress, Qt::Key_Left, kRightKey},
        {QEvent::KeyRelease, Qt::Key_Left, kRightKey}},
       {39, 37},
       {39, 37}},
      {"without a scan code the key map alone decides",
       {{QEvent::KeyPress, Qt::Key_Right, 0}, {QEvent::KeyRelease, Qt::Key_Left, 0}},
       {39},
       {37}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render::PictureBox surface(0);
    platform::PictureView view(surface, nullptr);
    std::vector<int> downs;
    std::vector<int> ups;
    QObject::connect(&view, &platform::PictureView::Key,
                     [&downs, &ups](int code, bool down) { (down ? downs : ups).push_back(code); });
    for (const KeyEvent& e : c.events) {
      QKeyEvent event(e.type, e.qtKey, Qt::NoModifier, e.scanCode, 0, 0, QString(), e.autoRepeat);
      QCoreApplication::sendEvent(&view, &event);
    }
    EXPECT_EQ(downs, c.downs);
    EXPECT_EQ(ups, c.ups);
  }
}

}  // namespace
