// The browser edition's start: the page shell over the window's logic, and the functions the
// page's script calls when the user acts. Each runs a handler of the logic; one that enters
// the run loop returns to the page at the loop's first pass and finishes when the loop ends.

#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "audio/Diagnostics.h"
#include "audio/Mci.h"
#include "web/Form1Page.h"
#include "web/PageTunePlayer.h"

namespace {

web::Form1Page* gPage = nullptr;

}  // namespace

extern "C" {

// A push button or an option button was clicked; `control` is its form::Control value.
EMSCRIPTEN_KEEPALIVE void PageClick(int control) { gPage->logic.Click(static_cast<form::Control>(control)); }

// A key went down (`down` nonzero) or up on the view; `code` is its physical key name.
EMSCRIPTEN_KEEPALIVE void PageKey(int down, const char* code) {
  gPage->logic.Key(form::KeyCodeOf(code), down != 0);
}

// The page lost the keyboard to another window, tab or application.
EMSCRIPTEN_KEEPALIVE void PageDeactivate() { gPage->logic.Deactivate(); }

// The page is going away.
EMSCRIPTEN_KEEPALIVE void PageUnload() { gPage->logic.Close(); }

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
