// Presenting frames of the view at the display's scale factor (QT_SCALE_FACTOR, under a
// real X server): the processor time a repaint of the rectangle that changed (the
// character's old and new places) takes in the program, painting into the window's backing
// store and handing that to the X server, over frames of the character walking right. Then
// checks that the window shows the last frame exactly, each view pixel a whole block of
// device pixels of its colour. Prints one line with the median in microseconds:
//
//   scale <k> cpu_us <median> exact <yes|no>
//
//   present_bench [frames]

#include <QApplication>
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
#include "platform/PictureView.h"
#include "render/Compose.h"
#include "render/PictureBox.h"
#include "render/Pictures.h"

namespace {

double ThreadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const QApplication application(argc, argv);
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;

  QWidget window;
  window.setFixedSize(design::kClientWidth, design::kClientHeight);
  render::PictureBox frontSurface(render::kWhite);
  frontSurface.Resize(design::kFront.width, design::kFront.height);
  render::PictureBox back(render::kBlack);
  back.Resize(design::kFront.width, design::kFront.height);
  render::PictureBox player(render::kWhite);
  player.SetPicture(render::SpriteSheetPicture());
  render::PictureBox tile(render::kWhite);
  tile.SetPicture(render::GrassTilePicture());
  auto* front = new platform::PictureView(frontSurface, &window);
  front->move(design::kFront.left, design::kFront.top);
  window.show();
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  game::GameState state;
  game::ApplySetup(state, {back.hDC(), frontSurface.hDC(), player.hDC(), tile.hDC()}, design::kWalkDelay,
                   tile.ScaleWidth(), tile.ScaleHeight());
  state.Direction = game::kFacingRight;
  state.PlayerY = 50.0f;

  std::vector<double> cpu;
  for (int i = 0; i < frames; ++i) {
    const int x = i % (design::kFront.width - design::kSpriteCell);
    state.PlayerX = static_cast<float>(x);
    state.Frame = (i / 10) % 2;
    render::ComposeFrame(state, frontSurface.ScaleWidth(), frontSurface.ScaleHeight());
    // The character's place before and after a one-pixel step right.
    const QRect changed(std::max(x - 1, 0), 50, design::kSpriteCell + 1, design::kSpriteCell);
    const double before = ThreadCpuMicroseconds();
    front->repaint(changed);
    cpu.push_back(ThreadCpuMicroseconds() - before);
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
  const render::PixelImage& image = frontSurface.Image();
  for (int y = 0; exact && y < shown.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
    for (int x = 0; x < shown.width(); ++x) {
      if ((row[x] & 0xFFFFFFu) != (image.at(x / block, y / block) & 0xFFFFFFu)) {
        exact = false;
        break;
      }
    }
  }
  std::printf("scale %g cpu_us %.1f exact %s\n", ratio, Median(cpu), exact ? "yes" : "no");
  return exact ? 0 : 1;
}
