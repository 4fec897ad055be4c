#pragma once

namespace platform {

// Asks the X server not to send the release/press pairs of keyboard auto-repeat, so a
// held key reports one press and one release however busy the program is. Does nothing
// on other window systems, where the toolkit's own auto-repeat marking is used.
void EnableDetectableAutoRepeat();

}  // namespace platform
