/*
 * Builds the window's controls from the form::kControls table, hands their clicks and keys, the
 * close and the loss of activation to the form::Form1 logic, and carries out what the logic asks
 * through the shell overrides. controls_, indexed by form::Control and filled by BuildControls, is
 * how every shell call finds its widget. So the controls must exist before the logic opens, and
 * the logic is opened last in the constructor.
 */
#include "app/Form1Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/Design.h"
#include "platform/PictureView.h"
#include "platform/Window.h"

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
  platform::FollowWindowStates(this);
  // The next frame presents the whole view, and every control paints itself again: when
  // only the window repaints, the toolkit leaves out an opaque control (the view), taking
  // what it showed to be still there.
  platform::WhenPictureLost(this, [this] {
    logic.Paint();
    update();
    for (QWidget* control : controls_) control->update();
  });
  // A window destroyed by another program ends the program as closing it does.
  platform::WhenDestroyedElsewhere(this, [this] { logic.Close(); });
  // Last: any shell call the logic makes reaches its widget through controls_, which is empty
  // (null) until BuildControls has run.
  logic.Open();
}

void Form1Window::BuildControls() {
  std::vector<QRadioButton*> options;
  QWidget* previous = nullptr;
  for (const form::ControlDesign& design : form::kControls) {
    QWidget* control = nullptr;
    if (design.kind == form::ControlKind::kView) {
      // The view draws the logic's Front picture and sends its key events to the logic.
      auto* view = new platform::PictureView(logic.Front, this);
      view->setFocusPolicy(Qt::StrongFocus);
      connect(view, &platform::PictureView::Key, this,
              [this](int code, bool down) { logic.Key(code, down); });
      control = view;
    } else {
      QAbstractButton* button = nullptr;
      if (design.kind == form::ControlKind::kButton) {
        auto* push = new QPushButton(this);
        push->setAutoDefault(false);
        button = push;
      } else {
        // The options are collected so that their indicators can be fitted together once all of
        // them exist.
        options.push_back(new QRadioButton(this));
        button = options.back();
      }
      button->setText(QString::fromLatin1(design.caption));
      // A push button is not checkable, so this only takes effect on options.
      button->setChecked(design.selected);
      connect(button, &QAbstractButton::clicked, this,
              [this, which = design.control] { logic.Click(which); });
      control = button;
    }
    control->setObjectName(QString::fromLatin1(design.name));
    control->setGeometry(design.place.left, design.place.top, design.place.width, design.place.height);
    // The keyboard focus visits the controls in the table's order.
    if (previous != nullptr) setTabOrder(previous, control);
    previous = control;
    // Stored by the control's identity, not by its position in the table, which is what Widget
    // looks up.
    controls_[static_cast<std::size_t>(design.control)] = control;
  }
  // Runs after the loop, so the indicators are fitted over all the options at once.
  platform::FitOptionIndicators(options);
}

void Form1Window::closeEvent(QCloseEvent* event) {
  logic.Close();
  event->accept();
}

void Form1Window::changeEvent(QEvent* event) {
  // Only losing activation counts; gaining it needs no action.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) logic.Deactivate();
  QWidget::changeEvent(event);
}

bool Form1Window::Value(Control option) const {
  // qobject_cast gives null for anything but an option, so a button or the view reads as false.
  const auto* button = qobject_cast<const QRadioButton*>(Widget(option));
  return button != nullptr && button->isChecked();
}

void Form1Window::SetEnabled(Control button, bool enabled) { Widget(button)->setEnabled(enabled); }

void Form1Window::SetFocus(Control control) { Widget(control)->setFocus(Qt::OtherFocusReason); }

void Form1Window::Refresh(const render::PixelRect& area) {
  QWidget* view = Widget(Control::kFront);
  // Clipped to the view, so an area reaching past its edge repaints only the visible part.
  view->repaint(QRect(area.x, area.y, area.width, area.height) & view->rect());
}

void Form1Window::DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Form1Window::End() {
  std::fflush(nullptr);
  // _Exit runs no destructors or atexit handlers, so buffered output is flushed first.
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace app
