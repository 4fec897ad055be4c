#pragma once
// The session bus must not hold the window back. The toolkit connects to it while the
// window is built (its accessibility bridge), and a bus that accepts the connection but
// never answers would hold the program for minutes.

namespace platform {

// Before the application object is made: when the session bus the toolkit would use
// (DBUS_SESSION_BUS_ADDRESS, or the runtime folder's "bus" when that is unset) is a
// local socket that takes the connection but does not answer its first words within
// kSessionBusSeconds, the program goes on without a session bus: what the toolkit
// would do over it (accessibility, the tray) is left out. Anything else is left alone.
inline constexpr int kSessionBusSeconds = 2;
void LeaveOutSilentSessionBus();

}  // namespace platform
