/*
 * Keeps a PixelImage named by a drawing handle that is registered on construction and released on
 * destruction; SetPicture and Resize change the image in place, so the handle keeps naming it.
 */
#include "render/PictureBox.h"

#include <algorithm>
#include <utility>

#include "game/Rounding.h"

namespace render {

PictureBox::PictureBox(Pixel background) : background_(background), handle_(RegisterImage(&image_)) {}

PictureBox::~PictureBox() { ReleaseImage(handle_); }

void PictureBox::SetPicture(PixelImage picture) { image_ = std::move(picture); }

void PictureBox::Resize(float width, float height) {
  image_.Resize(std::max(game::RoundToInt(width), 0), std::max(game::RoundToInt(height), 0), background_);
}

}  // namespace render
