#include "render/Pictures.h"

#include <cstddef>
#include <cstdint>

#include "render/Bitmap.h"

// The bitmap files' bytes, written into sources by the build (cmake/EmbedFile.cmake).
extern const std::uint8_t kSpriteSheetBitmap[];
extern const std::size_t kSpriteSheetBitmapSize;
extern const std::uint8_t kGrassTileBitmap[];
extern const std::size_t kGrassTileBitmapSize;

namespace render {

PixelImage SpriteSheetPicture() { return DecodeBitmap({kSpriteSheetBitmap, kSpriteSheetBitmapSize}); }

PixelImage GrassTilePicture() { return DecodeBitmap({kGrassTileBitmap, kGrassTileBitmapSize}); }

}  // namespace render
