#include "app/Form1Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>

#include "game/Design.h"
#include "platform/OptionIndicators.h"
#include "platform/PictureLoss.h"
#include "platform/WindowLifetime.h"
#include "platform/WindowPlacement.h"
#include "platform/WindowStates.h"

namespace app {

using form::Control;

Form1Window::Form1Window(form::MusicCommand music, game::GameState& state)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      logic(*this, music, state) {
  setWindowTitle(QString::fromLatin1(form::kWindowCaption));
  setFixedSize(design::kClientWidth, design::kClientHeight);
  platform::PlaceOnScreen(this);
  BuildControls();
  WireHandlers();
  platform::FollowWindowStates(this);
  // The next frame presents the whole view, and every control paints itself again: when
  // only the window repaints, the toolkit leaves out an opaque control (the view), taking
  // what it showed to be still there.
  platform::WhenPictureLost(this, [this] {
    logic.Form_Paint();
    update();
    for (QWidget* control : findChildren<QWidget*>()) control->update();
  });
  // A window destroyed by another program ends the program as closing it does.
  platform::WhenDestroyedElsewhere(this, [this] {
    int cancel = 0;
    logic.Form_Unload(cancel);
  });
  logic.Form_Load();
}

void Form1Window::BuildControls() {
  Front = new platform::PictureView(logic.Front, this);
  Front->setFocusPolicy(Qt::StrongFocus);
  cmdRun = new QPushButton(this);
  cmdStop = new QPushButton(this);
  optWalk = new QRadioButton(this);
  optRun = new QRadioButton(this);
  optPlod = new QRadioButton(this);
  for (QPushButton* button : {cmdRun, cmdStop}) button->setAutoDefault(false);

  QWidget* previous = nullptr;
  for (const form::ControlDesign& design : form::kControls) {
    QWidget* control = Widget(design.control);
    control->setObjectName(QString::fromLatin1(design.name));
    control->setGeometry(design.place.left, design.place.top, design.place.width, design.place.height);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      button->setText(QString::fromLatin1(design.caption));
      button->setChecked(design.selected);
    }
    // The keyboard focus visits the controls in the table's order.
    if (previous != nullptr) setTabOrder(previous, control);
    previous = control;
  }
  platform::FitOptionIndicators({optPlod, optWalk, optRun});
  Front->setFocus(Qt::OtherFocusReason);
}

void Form1Window::WireHandlers() {
  connect(cmdRun, &QPushButton::clicked, this, [this] { logic.cmdRun_Click(); });
  connect(cmdStop, &QPushButton::clicked, this, [this] { logic.cmdStop_Click(); });
  connect(optWalk, &QRadioButton::clicked, this, [this] { logic.optWalk_Click(); });
  connect(optRun, &QRadioButton::clicked, this, [this] { logic.optRun_Click(); });
  connect(optPlod, &QRadioButton::clicked, this, [this] { logic.optPlod_Click(); });
  connect(Front, &platform::PictureView::KeyDown, this,
          [this](int keyCode, int shift) { logic.Front_KeyDown(keyCode, shift); });
  connect(Front, &platform::PictureView::KeyUp, this,
          [this](int keyCode, int shift) { logic.Front_KeyUp(keyCode, shift); });
}

QWidget* Form1Window::Widget(Control control) const {
  switch (control) {
    case Control::kFront:
      return Front;
    case Control::kCmdRun:
      return cmdRun;
    case Control::kCmdStop:
      return cmdStop;
    case Control::kOptWalk:
      return optWalk;
    case Control::kOptRun:
      return optRun;
    case Control::kOptPlod:
      return optPlod;
  }
  return nullptr;
}

void Form1Window::closeEvent(QCloseEvent* event) {
  int cancel = 0;
  logic.Form_Unload(cancel);
  event->setAccepted(cancel == 0);
}

void Form1Window::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) logic.Form_Deactivate();
  QWidget::changeEvent(event);
}

bool Form1Window::Value(Control option) const {
  const auto* button = qobject_cast<const QRadioButton*>(Widget(option));
  return button != nullptr && button->isChecked();
}

void Form1Window::SetEnabled(Control button, bool enabled) { Widget(button)->setEnabled(enabled); }

void Form1Window::SetFocus(Control control) { Widget(control)->setFocus(Qt::OtherFocusReason); }

void Form1Window::Refresh(const render::PixelRect& area) {
  Front->repaint(QRect(area.x, area.y, area.width, area.height) & Front->rect());
}

void Form1Window::DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Form1Window::End() {
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace app
