#include "app/Form1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <cstdlib>

#include "game/Design.h"
#include "game/Movement.h"
#include "game/Setup.h"
#include "game/WalkCycle.h"
#include "platform/OptionIndicators.h"
#include "platform/Pictures.h"
#include "platform/WindowLifetime.h"
#include "platform/WindowPlacement.h"
#include "platform/WindowStates.h"
#include "render/Compose.h"

namespace {

template <typename Control>
Control* Place(Control* control, const char* name, const design::Rect& place) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(place.left, place.top, place.width, place.height);
  return control;
}

platform::PictureBox* Surface(QWidget* parent, const char* name, render::Pixel background) {
  auto* surface = new platform::PictureBox(background, parent);
  surface->setObjectName(QString::fromLatin1(name));
  return surface;
}

}  // namespace

Form1::Form1(MusicCommand music, game::GameState& state)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      music_(music),
      state_(state) {
  setWindowTitle(QStringLiteral("Control Varlo"));
  setFixedSize(design::kClientWidth, design::kClientHeight);
  platform::PlaceOnScreen(this);
  BuildControls();
  WireHandlers();
  platform::FollowWindowStates(this);
  // A window destroyed by another program ends the program as closing it does.
  platform::WhenDestroyedElsewhere(this, [this] {
    int cancel = 0;
    Form_Unload(cancel);
  });
  Form_Load();
}

Form1::~Form1() = default;

void Form1::BuildControls() {
  Front = Surface(this, "Front", render::kWhite);
  Front->Move(design::kFront.left, design::kFront.top, design::kFront.width, design::kFront.height);
  Front->setFocusPolicy(Qt::StrongFocus);

  // The hidden buffer: its size is set from the view's by every set-up.
  Back = Surface(this, "Back", render::kBlack);
  Back->Move(design::kBack.left, design::kBack.top, design::kBack.width, design::kBack.height);
  Back->hide();

  // Shown, but placed outside the client area where it is never seen; it never takes
  // the focus.
  picPlayer = Surface(this, "picPlayer", render::kWhite);
  picPlayer->SetPicture(platform::SpriteSheetPicture());
  picPlayer->move(design::kPicPlayerPlace.x, design::kPicPlayerPlace.y);

  picTile[0] = Surface(this, "picTile0", render::kWhite);
  picTile[0]->SetPicture(platform::GrassTilePicture());
  picTile[0]->move(design::kPicTilePlace.x, design::kPicTilePlace.y);
  picTile[0]->hide();

  optPlod = Place(new QRadioButton(QStringLiteral("Plod"), this), "optPlod", design::kOptPlod);
  optWalk = Place(new QRadioButton(QStringLiteral("Walk"), this), "optWalk", design::kOptWalk);
  optRun = Place(new QRadioButton(QStringLiteral("Run"), this), "optRun", design::kOptRun);
  optWalk->setChecked(true);
  platform::FitOptionIndicators({optPlod, optWalk, optRun});

  cmdRun = Place(new QPushButton(QStringLiteral("&Start"), this), "cmdRun", design::kCmdRun);
  cmdStop = Place(new QPushButton(QStringLiteral("&Pause"), this), "cmdStop", design::kCmdStop);
  for (QPushButton* button : {cmdRun, cmdStop}) button->setAutoDefault(false);

  // Keyboard focus order of the controls that can take it.
  setTabOrder(Front, cmdRun);
  setTabOrder(cmdRun, cmdStop);
  setTabOrder(cmdStop, optWalk);
  setTabOrder(optWalk, optRun);
  setTabOrder(optRun, optPlod);
  Front->setFocus(Qt::OtherFocusReason);
}

void Form1::WireHandlers() {
  connect(cmdRun, &QPushButton::clicked, this, &Form1::cmdRun_Click);
  connect(cmdStop, &QPushButton::clicked, this, &Form1::cmdStop_Click);
  connect(optWalk, &QRadioButton::clicked, this, &Form1::optWalk_Click);
  connect(optRun, &QRadioButton::clicked, this, &Form1::optRun_Click);
  connect(optPlod, &QRadioButton::clicked, this, &Form1::optPlod_Click);
  connect(Front, &platform::PictureBox::KeyDown, this,
          [this](int keyCode, int shift) { Front_KeyDown(keyCode, shift); });
  connect(Front, &platform::PictureBox::KeyUp, this,
          [this](int keyCode, int shift) { Front_KeyUp(keyCode, shift); });
}

void Form1::Form_Load() {
  music_("open tune.mid type sequencer alias tune", nullptr, 0, 0);
  music_("play tune", nullptr, 0, 0);
  Setup();
}

void Form1::Form_Unload(int& cancel) {
  cancel = 0;  // closing is never refused
  Running = false;
  music_("close tune", nullptr, 0, 0);
  // End here and now: a run loop may be on the stack below this handler, and neither it
  // nor any event already queued behind the close may run again.
  std::fflush(nullptr);
  std::_Exit(EXIT_SUCCESS);
}

void Form1::closeEvent(QCloseEvent* event) {
  int cancel = 0;
  Form_Unload(cancel);
  event->setAccepted(cancel == 0);
}

// The window lost the keyboard to another window or application: its keys come up there,
// where the view never hears of it, so every key is released here. Focus moving between
// the window's own controls is not this: a key released over a button stays held.
void Form1::Form_Deactivate() { Keys.ReleaseAll(); }

void Form1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) Form_Deactivate();
  QWidget::changeEvent(event);
}

void Form1::cmdRun_Click() {
  Running = true;
  cmdRun->setEnabled(false);
  cmdStop->setEnabled(true);
  Front->SetFocus();
  Main();
}

void Form1::cmdStop_Click() {
  Running = false;
  cmdRun->setEnabled(true);
  cmdStop->setEnabled(false);
}

void Form1::PaceChosen() {
  Front->Refresh();
  Front->SetFocus();
  Main();
}

void Form1::Front_KeyDown(int& keyCode, int) { Keys.Set(keyCode, true); }

void Form1::Front_KeyUp(int& keyCode, int) { Keys.Set(keyCode, false); }

void Form1::Main() { loop_.Run(*this, Running); }

void Form1::Setup() {
  Speed = game::PaceFromOptions(optWalk->isChecked(), optRun->isChecked(), optPlod->isChecked(), Speed);
  Back->Move(0, 0, Front->ScaleWidth(), Front->ScaleHeight());
  game::ApplySetup(state_, {Back->hDC(), Front->hDC(), picPlayer->hDC(), picTile[0]->hDC()}, Speed,
                   picTile[0]->ScaleWidth(), picTile[0]->ScaleHeight());
  presented_.reset();
}

void Form1::CheckKeys() { game::CheckKeys(state_, Keys, Running, Front->ScaleWidth(), Front->ScaleHeight()); }

void Form1::Animate() { game::Animate(state_); }

void Form1::Draw() {
  // A frame that would show what the view already shows is neither composed nor
  // presented: most passes change nothing (a step is at least 2 ms apart, a pass takes
  // microseconds), and each present costs the X server a copy of the view.
  const render::FrameContent next = render::ContentOf(state_, Front->ScaleWidth(), Front->ScaleHeight());
  if (next == presented_) return;
  render::ComposeFrame(state_, Front->ScaleWidth(), Front->ScaleHeight());
  if (presented_ && presented_->viewWidth == next.viewWidth && presented_->viewHeight == next.viewHeight) {
    // Only the player's old and new places can differ from what the view shows: about
    // a twentieth of the view, and at a scale factor k, k * k device pixels each.
    const render::PixelRect area =
        render::ChangedArea(*presented_, next, state_.SpriteWidth, state_.SpriteHeight);
    Front->Refresh(QRect(area.x, area.y, area.width, area.height));
  } else {
    Front->Refresh();
  }
  presented_ = next;
}

void Form1::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
