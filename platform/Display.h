#pragma once
// The desktop's checks before and while the program connects to the display: enough files
// to open, a session bus that answers or none, whole scale factors that fit the screens, a
// display that answers in time and can show the window, and the display's loss at any
// moment ending the program with one line (DisplayLoss.h).

// The number of files the program may have open at once (RLIMIT_NOFILE). The toolkit, the
// display connection, its event loop's wake-up pipes, its plugins and the music each hold
// some; with too few the toolkit's event loop aborts before any window is shown.

#include <memory>

class QApplication;

namespace platform {

// Call before the application object is made. Raises the limit the program runs under
// towards what it may use (the hard limit, up to 256), which costs nothing. If even that
// leaves fewer than the window needs, writes one line on stderr saying so and returns
// false; the music needs a few more, and without them is left out silently.
bool EnoughFileDescriptors();

// The session bus must not hold the window back. The toolkit connects to it while the
// window is built (its accessibility bridge), and a bus that accepts the connection but
// never answers would hold the program for minutes.

// Before the application object is made: when the session bus the toolkit would use
// (DBUS_SESSION_BUS_ADDRESS, or the runtime folder's "bus" when that is unset) is a
// local socket that takes the connection but does not answer its first words within
// kSessionBusSeconds, the program goes on without a session bus: what the toolkit
// would do over it (accessibility, the tray) is left out. Anything else is left alone.
inline constexpr int kSessionBusSeconds = 2;
void LeaveOutSilentSessionBus();

// Whole scale factors: on a scaled display every pixel of the pictures must become a
// uniform block of whole device pixels, which a fractional factor (1.5 device pixels per
// pixel) cannot give, and the window must fit its screen.

// Makes every scale setting the toolkit reads give a whole factor of at least 1, before
// the application object is made: its rounding policy for the display's own factor
// (QT_SCALE_FACTOR_ROUNDING_POLICY is overruled), QT_SCALE_FACTOR and each entry of
// QT_SCREEN_SCALE_FACTORS rounded halves away from zero (1.25 becomes 1, 1.5 and 1.75
// become 2). A value that is not a number, not above zero, or absurd counts as 1.
void UseWholeScaleFactors();

// After the application object is made: true when every screen's factor is whole and
// the window fits the screen's free area at it (the display's own factor, from its dots
// per inch or QT_FONT_DPI, can be absurd too). Otherwise prepares the next application
// object to use, on each screen, the factor it has when that one is whole and fits, and
// 1 when it does not, whatever the display says; and returns false.
bool ScaleFactorsFitScreens();

// The application object, connected to the display: the toolkit has kDisplaySeconds to
// connect, past which the program writes one line on stderr naming the display and ends
// with exit status 1; a connection the X library finds broken meanwhile ends it as
// EndForLostDisplay (DisplayLoss.h) does. When the screens' scale factors turn out not to
// fit (ScaleFactorsFitScreens), the toolkit connects once more with the factors replaced.
// Call after the checks above; the toolkit's start-up messages are written once it has.
inline constexpr unsigned kDisplaySeconds = 5;
std::unique_ptr<QApplication> ConnectToDisplay(int& argc, char** argv);

// Whether the display can show the demo at all, asked before its window is built.

// True when the primary screen shows at least 15-bit colour. On fewer colours (an 8-bit
// palette display) the toolkit cannot paint the window: it stays black while every paint
// fails with a warning. Otherwise writes one line on stderr saying why and returns false.
bool DisplayCanShowTheDemo();

}  // namespace platform
