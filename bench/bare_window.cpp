// The reference for start-up and memory: a window with the demo's controls, built from
// the same toolkit, whose Start runs a bare loop that only shows a view-sized image on the
// view (repaint) and processes events. No game, no pictures, no music.

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "game/Design.h"

namespace {

// Copies a design rectangle's position and size into the widget's geometry.
void SetPlace(QWidget* widget, const design::Rect& place) {
  widget->setGeometry(place.left, place.top, place.width, place.height);
}

class View : public QWidget {
 public:
  // The image is filled once and never changes, so every paint copies the same view-sized picture.
  explicit View(QWidget* parent)
      : QWidget(parent), image_(design::kFront.width, design::kFront.height, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    // The image covers the whole view, so Qt need not clear the area before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    SetPlace(this, design::kFront);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

 private:
  QImage image_;
};

class BareWindow : public QWidget {
 public:
  BareWindow()
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Bare Loop"));
    setFixedSize(design::kClientWidth, design::kClientHeight);
    // Centres the fixed-size window on the primary screen's available area; with no screen it
    // stays where Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
    view_ = new View(this);
    SetPlace(new QRadioButton(QStringLiteral("Plod"), this), design::kOptPlod);
    auto* walk = new QRadioButton(QStringLiteral("Walk"), this);
    SetPlace(walk, design::kOptWalk);
    walk->setChecked(true);
    SetPlace(new QRadioButton(QStringLiteral("Run"), this), design::kOptRun);
    auto* start = new QPushButton(QStringLiteral("&Start"), this);
    SetPlace(start, design::kCmdRun);
    auto* pause = new QPushButton(QStringLiteral("&Pause"), this);
    SetPlace(pause, design::kCmdStop);
    // Neither button becomes the default on focus, so Enter in the view does not press one.
    for (QPushButton* button : {start, pause}) button->setAutoDefault(false);
    connect(start, &QPushButton::clicked, this, [this] { Run(); });
    connect(pause, &QPushButton::clicked, this, [this] { running_ = false; });
    view_->setFocus(Qt::OtherFocusReason);
  }

 protected:
  // Closing ends the loop too, so the program can quit.
  void closeEvent(QCloseEvent* event) override {
    running_ = false;
    QWidget::closeEvent(event);
  }

 private:
  void Run() {
    // Start clicked while the loop runs is delivered inside processEvents; this check keeps it
    // from nesting a second loop.
    if (running_) return;
    running_ = true;
    view_->setFocus(Qt::OtherFocusReason);
    // Runs until Pause or closing clears running_, both of which can only happen inside
    // processEvents.
    while (running_) {
      // repaint paints at once, unlike update, so every pass presents a frame.
      view_->repaint();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }

  View* view_ = nullptr;
  bool running_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const QApplication application(argc, argv);
  BareWindow window;
  window.show();
  return QApplication::exec();
}
