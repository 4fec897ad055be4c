#pragma once
// Whether the display can show the demo at all, asked before its window is built.

namespace platform {

// True when the primary screen shows at least 15-bit colour. On fewer colours (an 8-bit
// palette display) the toolkit cannot paint the window: it stays black while every paint
// fails with a warning. Otherwise writes one line on stderr saying why and returns false.
bool DisplayCanShowTheDemo();

}  // namespace platform
