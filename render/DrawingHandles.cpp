#include "render/DrawingHandles.h"

#include <vector>

namespace render {
namespace {

// A handle packs a slot index (low 16 bits, plus one so that 0 never names anything)
// and the slot's generation (high 15 bits), so a stale handle stops matching once its
// slot is handed out again. Everything runs on the user-interface thread.
struct Slot {
  PixelImage* image = nullptr;
  std::uint16_t generation = 1;
};

std::vector<Slot>& Slots() {
  static std::vector<Slot> slots;
  return slots;
}

constexpr std::uint32_t kIndexBits = 16;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr std::uint16_t kGenerationMask = 0x7FFF;

DrawingHandle MakeHandle(std::size_t index, std::uint16_t generation) {
  return static_cast<DrawingHandle>((std::uint32_t{generation} << kIndexBits) |
                                    static_cast<std::uint32_t>(index + 1));
}

Slot* SlotOf(DrawingHandle handle) {
  const auto bits = static_cast<std::uint32_t>(handle);
  const std::uint32_t index = bits & kIndexMask;
  auto& slots = Slots();
  if (index == 0 || index > slots.size()) return nullptr;
  Slot& slot = slots[index - 1];
  if (slot.image == nullptr || slot.generation != (bits >> kIndexBits)) return nullptr;
  return &slot;
}

}  // namespace

DrawingHandle RegisterImage(PixelImage* image) {
  auto& slots = Slots();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].image == nullptr) {
      slots[i].image = image;
      return MakeHandle(i, slots[i].generation);
    }
  }
  if (slots.size() == kIndexMask) return 0;  // table full: name nothing
  slots.push_back(Slot{image, 1});
  return MakeHandle(slots.size() - 1, 1);
}

void ReleaseImage(DrawingHandle handle) {
  if (Slot* slot = SlotOf(handle)) {
    slot->image = nullptr;
    slot->generation = static_cast<std::uint16_t>(slot->generation % kGenerationMask + 1);
  }
}

PixelImage* ImageFromHandle(DrawingHandle handle) {
  const Slot* slot = SlotOf(handle);
  return slot ? slot->image : nullptr;
}

}  // namespace render
