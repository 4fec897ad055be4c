// BitBlt on random surfaces, handles, rectangles and raster operations. Every transfer is
// repeated on a plain per-pixel model of all the surfaces, and afterwards every surface
// must hold exactly the model's pixels; AddressSanitizer catches any read or write
// outside an image. Surfaces are also resized, released and registered again between
// transfers, so stale and made-up handles are tried as well as live ones.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "render/BitBlt.h"
#include "render/DrawingHandles.h"
#include "render/PixelImage.h"

namespace {

using render::DrawingHandle;
using render::Pixel;
using render::PixelImage;

constexpr int kSurfaces = 3;
constexpr int kMaxSide = 40;  // pixels; enough for every clipping case, small enough to be fast

struct Surface {
  PixelImage image;  // the real image, named by `handle` while registered
  PixelImage model;  // the pixels it must hold
  DrawingHandle handle = 0;
};

// Pixels from a seed, so that filling an image costs four bytes of input.
Pixel NextPixel(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return render::kOpaque | (seed >> 8);
}

void Fill(Surface& surface, int width, int height, std::uint32_t seed) {
  surface.image = PixelImage(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) surface.image.at(x, y) = NextPixel(seed);
  }
  surface.model = surface.image;
}

// The model of PixelImage::Resize: the shared area kept, the rest filled.
PixelImage ModelResize(const PixelImage& old, int width, int height, Pixel fill) {
  PixelImage resized(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) resized.at(x, y) = x < old.width && y < old.height ? old.at(x, y) : fill;
  }
  return resized;
}

// A position or size: mostly near the images, sometimes anywhere in the int range.
int Coordinate(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 6: {
      static constexpr std::array<int, 6> kExtremes{INT_MIN, INT_MIN + 1, -kMaxSide, INT_MAX - 1, INT_MAX, 0};
      return kExtremes[in.ConsumeIntegralInRange<std::size_t>(0, kExtremes.size() - 1)];
    }
    case 7:
      return in.ConsumeIntegral<int>();
    default:
      return in.ConsumeIntegralInRange(-kMaxSide - 4, 2 * kMaxSide + 4);
  }
}

std::uint32_t Operation(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return render::SRCCOPY;
    case 1:
      return render::SRCPAINT;
    case 2:
      return render::SRCAND;
    default:
      return in.ConsumeIntegral<std::uint32_t>();
  }
}

class Storm {
 public:
  explicit Storm(FuzzedDataProvider& in) : in_(in) {
    for (Surface& surface : surfaces_) {
      Fill(surface, in_.ConsumeIntegralInRange(0, kMaxSide), in_.ConsumeIntegralInRange(0, kMaxSide),
           in_.ConsumeIntegral<std::uint32_t>());
      surface.handle = render::RegisterImage(&surface.image);
      FUZZ_CHECK(surface.handle != 0, "registering a surface gave no handle");
    }
  }
  ~Storm() {
    for (Surface& surface : surfaces_) render::ReleaseImage(surface.handle);
  }
  Storm(const Storm&) = delete;
  Storm& operator=(const Storm&) = delete;

  void Step() {
    const int action = in_.ConsumeIntegralInRange(0, 9);
    Surface& surface = surfaces_[in_.ConsumeIntegralInRange(0, kSurfaces - 1)];
    if (action == 7) {
      Release(surface);
    } else if (action == 8) {
      Register(surface);
    } else if (action == 9) {
      Resize(surface);
    } else {
      Transfer();
    }
  }

  void CheckAll() const {
    for (int i = 0; i < kSurfaces; ++i) {
      const Surface& surface = surfaces_[static_cast<std::size_t>(i)];
      FUZZ_CHECK(surface.image == surface.model, "surface %d differs from the model after step %d", i,
                 steps_);
    }
    for (DrawingHandle stale : stale_) CheckLookUp(stale);
  }

  // The only images registered in this process are the surfaces, so a handle names
  // exactly the surface it currently belongs to, or nothing.
  void CheckLookUp(DrawingHandle handle) const {
    const Surface* owner = Owner(handle);
    FUZZ_CHECK(render::ImageFromHandle(handle) == (owner ? &owner->image : nullptr),
               "handle %d names the wrong image", handle);
  }

 private:
  void Release(Surface& surface) {
    if (surface.handle == 0) return;
    render::ReleaseImage(surface.handle);
    stale_.push_back(surface.handle);
    surface.handle = 0;
  }

  void Register(Surface& surface) {
    if (surface.handle != 0) return;
    surface.handle = render::RegisterImage(&surface.image);
    FUZZ_CHECK(surface.handle != 0, "registering a surface again gave no handle");
  }

  void Resize(Surface& surface) {
    const int width = in_.ConsumeIntegralInRange(-2, kMaxSide);
    const int height = in_.ConsumeIntegralInRange(-2, kMaxSide);
    const Pixel fill = render::kOpaque | in_.ConsumeIntegral<std::uint32_t>();
    surface.image.Resize(width, height, fill);
    surface.model = ModelResize(surface.model, std::max(width, 0), std::max(height, 0), fill);
  }

  // The surface a handle value names in the model: a registered surface's current handle.
  Surface* Owner(DrawingHandle handle) {
    if (handle == 0) return nullptr;
    for (Surface& surface : surfaces_) {
      if (surface.handle == handle) return &surface;
    }
    return nullptr;
  }
  const Surface* Owner(DrawingHandle handle) const { return const_cast<Storm*>(this)->Owner(handle); }

  DrawingHandle PickHandle() {
    const int pick = in_.ConsumeIntegralInRange(0, kSurfaces + 2);
    if (pick < kSurfaces) return surfaces_[static_cast<std::size_t>(pick)].handle;
    if (pick == kSurfaces && !stale_.empty()) {
      return stale_[in_.ConsumeIntegralInRange<std::size_t>(0, stale_.size() - 1)];
    }
    if (pick == kSurfaces + 1) return 0;
    return in_.ConsumeIntegral<DrawingHandle>();
  }

  void Transfer() {
    const DrawingHandle to = PickHandle();
    const DrawingHandle from = PickHandle();
    const int x = Coordinate(in_), y = Coordinate(in_), width = Coordinate(in_), height = Coordinate(in_);
    const int sourceX = Coordinate(in_), sourceY = Coordinate(in_);
    const std::uint32_t operation = Operation(in_);
    ++steps_;

    CheckLookUp(to);
    CheckLookUp(from);
    Surface* target = Owner(to);
    const Surface* origin = Owner(from);
    const bool known =
        operation == render::SRCCOPY || operation == render::SRCPAINT || operation == render::SRCAND;
    const bool expectDone = known && target != nullptr && origin != nullptr;
    const int result = render::BitBlt(to, x, y, width, height, from, sourceX, sourceY, operation);
    FUZZ_CHECK((result != 0) == expectDone, "BitBlt returned %d, the model expects %s", result,
               expectDone ? "nonzero" : "0");
    if (expectDone)
      ModelTransfer(target->model, origin->model, x, y, width, height, sourceX, sourceY, operation);
    CheckAll();
  }

  // Every destination pixel inside the rectangle whose source pixel lies inside the
  // source image takes the combination, computed from a copy of the source taken first.
  static void ModelTransfer(PixelImage& to, PixelImage from, std::int64_t x, std::int64_t y,
                            std::int64_t width, std::int64_t height, std::int64_t sourceX,
                            std::int64_t sourceY, std::uint32_t op) {
    for (int dy = 0; dy < to.height; ++dy) {
      for (int dx = 0; dx < to.width; ++dx) {
        const std::int64_t i = dx - x, j = dy - y;
        if (i < 0 || i >= width || j < 0 || j >= height) continue;
        const std::int64_t fx = sourceX + i, fy = sourceY + j;
        if (fx < 0 || fx >= from.width || fy < 0 || fy >= from.height) continue;
        const Pixel s = from.at(static_cast<int>(fx), static_cast<int>(fy));
        Pixel& d = to.at(dx, dy);
        d = op == render::SRCCOPY ? s : op == render::SRCPAINT ? (d | s) : (d & s);
      }
    }
  }

  FuzzedDataProvider& in_;
  std::array<Surface, kSurfaces> surfaces_;
  std::vector<DrawingHandle> stale_;
  int steps_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Storm storm(in);
  storm.CheckAll();
  while (in.remaining_bytes() > 0) storm.Step();
  return 0;
}
