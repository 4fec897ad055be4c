#pragma once
// Pixel images with drawing handles for rendering tests, released on destruction.

#include <stdexcept>
#include <vector>

#include "render/DrawingHandles.h"
#include "render/PixelImage.h"

class TestSurface {
 public:
  TestSurface(int width, int height, render::Pixel fill = render::kBlack)
      : image(width, height, fill), handle(render::RegisterImage(&image)) {}
  // An image holding `pixels`, width * height of them, top row first.
  TestSurface(int width, int height, const std::vector<render::Pixel>& pixels) : TestSurface(width, height) {
    if (pixels.size() != image.pixels.size())
      throw std::invalid_argument("pixel count does not match the size");
    image.pixels = pixels;
  }
  ~TestSurface() { render::ReleaseImage(handle); }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  render::PixelImage image;
  render::DrawingHandle handle;
};
