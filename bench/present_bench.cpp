// Presenting frames of the view at the display's scale factor (QT_SCALE_FACTOR, under a
// real X server): the time a repaint of the real view widget takes (painting into the
// window's backing store and handing that to the X server), over frames of the character
// walking right, in two ways: the whole view, and only the rectangle that changed (the
// character's old and new places). Then checks that the window shows the last frame
// exactly, each view pixel a whole block of device pixels of its colour. Prints one line
// with the medians in microseconds, of wall time and of the thread's processor time:
//
//   scale <k> whole_us <wall> whole_cpu_us <cpu> area_us <wall> area_cpu_us <cpu> exact <yes|no>
//
//   present_bench [frames [whole|area]]   (by default both ways, taking turns)

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "game/Design.h"
#include "game/GameState.h"
#include "game/Setup.h"
#include "platform/PictureBox.h"
#include "platform/Pictures.h"
#include "render/Compose.h"

namespace {

double ThreadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// One present; a function of its own so that an instruction count can be limited to it
// (valgrind --tool=callgrind --toggle-collect=Present*).
[[gnu::noinline]] void Present(platform::PictureBox* view, const QRect* area) {
  if (area == nullptr) {
    view->repaint();
  } else {
    view->repaint(*area);
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::string only = argc > 2 ? argv[2] : "";

  QWidget window;
  window.setFixedSize(design::kClientWidth, design::kClientHeight);
  auto* front = new platform::PictureBox(render::kWhite, &window);
  front->Move(design::kFront.left, design::kFront.top, design::kFront.width, design::kFront.height);
  auto* back = new platform::PictureBox(render::kBlack, &window);
  back->Move(0, 0, design::kFront.width, design::kFront.height);
  back->hide();
  auto* player = new platform::PictureBox(render::kWhite, &window);
  player->SetPicture(platform::SpriteSheetPicture());
  player->move(design::kPicPlayerPlace.x, design::kPicPlayerPlace.y);
  auto* tile = new platform::PictureBox(render::kWhite, &window);
  tile->SetPicture(platform::GrassTilePicture());
  tile->hide();
  window.show();
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  game::GameState state;
  game::ApplySetup(state, {back->hDC(), front->hDC(), player->hDC(), tile->hDC()}, design::kWalkDelay,
                   tile->ScaleWidth(), tile->ScaleHeight());
  state.Direction = game::kFacingRight;
  state.PlayerY = 50.0f;

  std::vector<double> whole;
  std::vector<double> area;
  std::vector<double> wholeCpu;
  std::vector<double> areaCpu;
  QElapsedTimer timer;
  for (int i = 0; i < frames; ++i) {
    const bool wholeView = only.empty() ? i % 2 == 0 : only == "whole";
    const int x = i % (design::kFront.width - design::kSpriteCell);
    state.PlayerX = static_cast<float>(x);
    state.Frame = (i / 10) % 2;
    render::ComposeFrame(state, front->ScaleWidth(), front->ScaleHeight());
    // The character's place before and after a one-pixel step right.
    const QRect changed(std::max(x - 1, 0), 50, design::kSpriteCell + 1, design::kSpriteCell);
    const double cpuBefore = ThreadCpuMicroseconds();
    timer.start();
    Present(front, wholeView ? nullptr : &changed);
    (wholeView ? whole : area).push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    (wholeView ? wholeCpu : areaCpu).push_back(ThreadCpuMicroseconds() - cpuBefore);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

  // The last frame as the X server shows it.
  front->repaint();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  const qreal ratio = window.devicePixelRatioF();
  const int block = qRound(ratio);
  const QImage shown = window.screen()
                           ->grabWindow(window.winId(), design::kFront.left, design::kFront.top,
                                        design::kFront.width, design::kFront.height)
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  bool exact = block == ratio && shown.width() == design::kFront.width * block &&
               shown.height() == design::kFront.height * block;
  const render::PixelImage& image = front->Image();
  for (int y = 0; exact && y < shown.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    for (int x = 0; x < shown.width(); ++x) {
      if ((row[x] & 0xFFFFFFu) != (image.at(x / block, y / block) & 0xFFFFFFu)) {
        exact = false;
        break;
      }
    }
  }
  std::printf("scale %g whole_us %.1f whole_cpu_us %.1f area_us %.1f area_cpu_us %.1f exact %s\n", ratio,
              Median(whole), Median(wholeCpu), Median(area), Median(areaCpu), exact ? "yes" : "no");
  return exact ? 0 : 1;
}
