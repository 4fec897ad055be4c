#pragma once
// A picture surface: a persistent pixel image of the surface's size, named by a drawing
// handle for BitBlt. Whatever is drawn into it stays until overwritten; a shell shows the
// image of a visible surface on screen.

#include "render/DrawingHandles.h"
#include "render/PixelImage.h"

namespace render {

class PictureBox {
 public:
  // A surface of 0 x 0 pixels whose new area is filled with `background`.
  explicit PictureBox(Pixel background);
  ~PictureBox();
  // The handle names this object's image: it cannot be copied or moved.
  PictureBox(const PictureBox&) = delete;
  PictureBox& operator=(const PictureBox&) = delete;

  // Holds `picture` and takes its size.
  void SetPicture(PixelImage picture);

  // Width and height in pixels.
  float ScaleWidth() const { return static_cast<float>(image_.width); }
  float ScaleHeight() const { return static_cast<float>(image_.height); }

  // Gives the surface a new size, pixels (rounded to whole pixels, negative as 0). The image
  // keeps what both sizes share; new area takes the background colour. Where a surface
  // shows on screen is its shell's to say.
  void Resize(float width, float height);

  // Names the image for BitBlt; the same for the surface's whole life.
  DrawingHandle hDC() const { return handle_; }

  const PixelImage& Image() const { return image_; }

 private:
  Pixel background_;
  PixelImage image_;
  DrawingHandle handle_;
};

}  // namespace render
