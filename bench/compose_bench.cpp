// Frame composition timings: ComposeFrame on the real picture sizes, against one
// frame-sized memcpy (the floor) and the same frame built with QPainter on QImage.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/Design.h"
#include "game/Rounding.h"
#include "game/Setup.h"
#include "render/Compose.h"
#include "render/DrawingHandles.h"
#include "render/Pictures.h"

namespace {

using render::PixelImage;

constexpr int kViewWidth = design::kFront.width;  // the play view, pixels
constexpr int kViewHeight = design::kFront.height;

// A QImage copy of a pixel buffer: the words are RGB32's own layout.
QImage ToQImage(const PixelImage& image) {
  QImage copy(image.width, image.height, QImage::Format_RGB32);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(copy.scanLine(y), image.row(y),
                static_cast<std::size_t>(image.width) * sizeof(render::Pixel));
  }
  return copy;
}

// The buffers of one window: view, hidden buffer, sprite sheet and tile, each with its
// drawing handle, and a state with the player in the middle of the field, walking right.
struct Scene {
  PixelImage front{kViewWidth, kViewHeight, render::kWhite};
  PixelImage back{kViewWidth, kViewHeight, render::kBlack};
  PixelImage sheet = render::SpriteSheetPicture();
  PixelImage tile = render::GrassTilePicture();
  render::DrawingHandle frontDC = render::RegisterImage(&front);
  render::DrawingHandle backDC = render::RegisterImage(&back);
  render::DrawingHandle sheetDC = render::RegisterImage(&sheet);
  render::DrawingHandle tileDC = render::RegisterImage(&tile);
  game::GameState state;

  Scene() {
    game::ApplySetup(state, {backDC, frontDC, sheetDC, tileDC}, design::kWalkDelay,
                     static_cast<float>(tile.width), static_cast<float>(tile.height));
    state.PlayerX = 63.0f;
    state.PlayerY = 58.0f;
    state.Frame = 1;
    state.Direction = game::kFacingRight;
  }
  ~Scene() {
    for (const auto handle : {frontDC, backDC, sheetDC, tileDC}) render::ReleaseImage(handle);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  void Compose() { render::ComposeFrame(state, kViewWidth, kViewHeight); }
};

// The same frame as a user of the toolkit would build it: tiles drawn over the hidden
// image, the silhouette ORed and the sprite ANDed with the painter's raster operations,
// then the hidden image drawn onto the view's.
struct PainterScene {
  QImage front;
  QImage back;
  QImage sheet;
  QImage tile;
  const game::GameState& state;

  explicit PainterScene(const Scene& scene)
      : front(ToQImage(scene.front)),
        back(ToQImage(scene.back)),
        sheet(ToQImage(scene.sheet)),
        tile(ToQImage(scene.tile)),
        state(scene.state) {}

  void Compose() {
    const game::GameState& s = state;
    {
      QPainter painter(&back);
      for (int x = 0; x < kViewWidth; x += s.TileWidth) {
        for (int y = 0; y < kViewHeight; y += s.TileHeight) painter.drawImage(x, y, tile);
      }
      const int x = game::RoundToInt(s.PlayerX);
      const int y = game::RoundToInt(s.PlayerY);
      const int spriteX = s.Frame * s.SpriteWidth * 2;
      const int cellY = s.Direction * s.SpriteHeight;
      painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      painter.drawImage(x, y, sheet, spriteX + s.SpriteWidth, cellY, s.SpriteWidth, s.SpriteHeight);
      painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      painter.drawImage(x, y, sheet, spriteX, cellY, s.SpriteWidth, s.SpriteHeight);
    }
    QPainter painter(&front);
    painter.drawImage(0, 0, back);
  }
};

// Both ways must give the same picture, or comparing their times means nothing.
void CheckSameFrame() {
  Scene scene;
  PainterScene painted(scene);
  scene.Compose();
  painted.Compose();
  if (ToQImage(scene.front) != painted.front) {
    std::fprintf(stderr, "ComposeFrame and the QPainter frame differ\n");
    std::exit(1);
  }
}

void ComposeFrame(benchmark::State& run) {
  Scene scene;
  for (auto _ : run) {
    scene.Compose();
    benchmark::DoNotOptimize(scene.front.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ComposeFrame);

void FrameMemcpy(benchmark::State& run) {
  Scene scene;
  const std::size_t bytes = std::size_t{kViewWidth} * kViewHeight * sizeof(render::Pixel);
  for (auto _ : run) {
    std::memcpy(scene.front.pixels.data(), scene.back.pixels.data(), bytes);
    benchmark::DoNotOptimize(scene.front.pixels.data());
    benchmark::ClobberMemory();
  }
  run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * bytes));
}
BENCHMARK(FrameMemcpy);

void QPainterFrame(benchmark::State& run) {
  Scene scene;
  PainterScene painted(scene);
  for (auto _ : run) {
    painted.Compose();
    benchmark::DoNotOptimize(painted.front.constBits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(QPainterFrame);

}  // namespace

int main(int argc, char** argv) {
  CheckSameFrame();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
