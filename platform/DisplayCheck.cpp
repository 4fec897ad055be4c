#include "platform/DisplayCheck.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

namespace platform {
namespace {

// Bits per pixel the window needs: 15- and 16-bit displays draw every frame exactly, in
// their fewer shades.
constexpr int kMinDepth = 15;

}  // namespace

bool DisplayCanShowTheDemo() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    std::fputs("varlo: the display has no screen to show the window on\n", stderr);
    return false;
  }
  if (screen->depth() < kMinDepth) {
    std::fprintf(stderr, "varlo: the display shows %d-bit colour; the window needs at least %d-bit colour\n",
                 screen->depth(), kMinDepth);
    return false;
  }
  return true;
}

}  // namespace platform
