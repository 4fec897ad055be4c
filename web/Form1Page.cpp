#include "web/Form1Page.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "game/Design.h"

// The page's script (site/page.js) is Module.page; each call here is one of its methods.
// clang-format off
EM_JS(void, PageBegin, (const char* caption, int width, int height), {
  Module.page.begin(UTF8ToString(caption), width, height);
});
EM_JS(void, PageAddControl, (int id, const char* kind, const char* name, const char* caption, int left, int top,
                             int width, int height, int selected), {
  Module.page.addControl(id, UTF8ToString(kind), UTF8ToString(name), UTF8ToString(caption), left, top, width, height,
                         selected !== 0);
});
EM_JS(int, PageValue, (int id), { return Module.page.value(id) ? 1 : 0; });
EM_JS(void, PageSetEnabled, (int id, int enabled), { Module.page.setEnabled(id, enabled !== 0); });
EM_JS(void, PageSetFocus, (int id), { Module.page.setFocus(id); });
EM_JS(void, PagePresent, (const void* pixels, int x, int y, int width, int height), {
  Module.page.present(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), x, y, width, height);
});
// Returns once the page has handled what was pending; while the page is hidden, once it is
// shown again. The handlers run meanwhile, each through an export of main.cpp. The program
// waits through Asyncify with a plain callback, no promise: see page.js's round trip.
EM_JS(void, PageDoEvents, (), { Asyncify.handleSleep((resume) => Module.page.doEvents(resume)); });
// Never resolves: nothing of the program runs again.
EM_ASYNC_JS(void, PageEnd, (), { await Module.page.end(); });
// clang-format on

namespace web {
namespace {

const char* KindName(form::ControlKind kind) {
  switch (kind) {
    case form::ControlKind::kView:
      return "view";
    case form::ControlKind::kButton:
      return "button";
    case form::ControlKind::kOption:
      return "option";
  }
  return "";
}

}  // namespace

using form::Control;

Form1Page::Form1Page(form::MusicCommand music) : logic(*this, music) {
  PageBegin(form::kWindowCaption, design::kClientWidth, design::kClientHeight);
  for (const form::ControlDesign& c : form::kControls) {
    PageAddControl(static_cast<int>(c.control), KindName(c.kind), c.name, c.caption, c.place.left,
                   c.place.top, c.place.width, c.place.height, c.selected ? 1 : 0);
  }
  logic.Open();
}

bool Form1Page::Value(Control option) const { return PageValue(static_cast<int>(option)) != 0; }

void Form1Page::SetEnabled(Control button, bool enabled) {
  PageSetEnabled(static_cast<int>(button), enabled ? 1 : 0);
}

void Form1Page::SetFocus(Control control) { PageSetFocus(static_cast<int>(control)); }

void Form1Page::Refresh(const render::PixelRect& area) {
  const render::PixelImage& image = logic.Front.Image();
  const int left = std::max(area.x, 0);
  const int top = std::max(area.y, 0);
  const int width = std::min(area.x + area.width, image.width) - left;
  const int height = std::min(area.y + area.height, image.height) - top;
  if (width <= 0 || height <= 0) return;
  canvasPixels_.resize(static_cast<std::size_t>(width) * height);
  std::uint32_t* out = canvasPixels_.data();
  for (int y = top; y < top + height; ++y) {
    const render::Pixel* in = image.row(y) + left;
    // 0xFFRRGGBB words to the canvas's bytes red, green, blue, alpha: as a little-endian
    // word, 0xAABBGGRR.
    for (int x = 0; x < width; ++x) {
      const render::Pixel p = in[x];
      *out++ = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
  }
  PagePresent(canvasPixels_.data(), left, top, width, height);
}

void Form1Page::DoEvents() { PageDoEvents(); }

void Form1Page::End() { PageEnd(); }

}  // namespace web
