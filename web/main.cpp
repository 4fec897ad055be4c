// The browser edition's start: the page shell over the window's logic, and the functions the
// page's script calls when the user acts. Each runs a handler of the logic; one that enters
// the run loop returns to the page at the loop's first pass and finishes when the loop ends.

#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "audio/Diagnostics.h"
#include "audio/Mci.h"
#include "audio/MciDevices.h"
#include "web/Form1Page.h"
#include "web/PageKeys.h"
#include "web/PageTunePlayer.h"

namespace {

web::Form1Page* gPage = nullptr;

}  // namespace

extern "C" {

// A push button or an option button was clicked; `control` is its form::Control value.
EMSCRIPTEN_KEEPALIVE void PageClick(int control) {
  form::Form1& logic = gPage->logic;
  switch (static_cast<form::Control>(control)) {
    case form::Control::kCmdRun:
      return logic.cmdRun_Click();
    case form::Control::kCmdStop:
      return logic.cmdStop_Click();
    case form::Control::kOptWalk:
      return logic.optWalk_Click();
    case form::Control::kOptRun:
      return logic.optRun_Click();
    case form::Control::kOptPlod:
      return logic.optPlod_Click();
    case form::Control::kFront:
      return;
  }
}

// A key went down (`down` nonzero) or up on the view; `code` is its physical key name and
// `shift` the modifier state (1 Shift, 2 Ctrl, 4 Alt).
EMSCRIPTEN_KEEPALIVE void PageKey(int down, const char* code, int shift) {
  int keyCode = web::KeyCodeFromPage(code);
  if (keyCode < 0) return;
  if (down != 0) {
    gPage->logic.Front_KeyDown(keyCode, shift);
  } else {
    gPage->logic.Front_KeyUp(keyCode, shift);
  }
}

// The page lost the keyboard to another window, tab or application.
EMSCRIPTEN_KEEPALIVE void PageDeactivate() { gPage->logic.Form_Deactivate(); }

// The page is going away.
EMSCRIPTEN_KEEPALIVE void PageUnload() {
  int cancel = 0;
  gPage->logic.Form_Unload(cancel);
}

}  // extern "C"

// clang-format off
EM_JS(void, ConsoleDebug, (const char* line), { console.debug(UTF8ToString(line)); });
// clang-format on

int main() {
  // Why the music does or does not play, for whoever opens the browser's console at its
  // most detailed level.
  audio::SetDiagnosticsSink([](const std::string& line) { ConsoleDebug(("varlo: music: " + line).c_str()); });
  audio::UseTunePlayers([](const std::vector<std::uint8_t>& tune, const audio::MidiFileInfo&) {
    return std::make_unique<web::PageTunePlayer>(tune);
  });
  static web::Form1Page page(&audio::mciSendStringA);
  gPage = &page;
  return 0;
}
