#pragma once
// Whole scale factors: on a scaled display every pixel of the pictures must become a
// uniform block of whole device pixels, which a fractional factor (1.5 device pixels per
// pixel) cannot give.

namespace platform {

// Rounds every scale factor the toolkit would use to a whole number, at least 1: the
// factor it reads from the display (through its rounding policy) and one a user set in
// QT_SCALE_FACTOR (1.25 becomes 1, 1.5 and 1.75 become 2). Call before the application
// object is made.
void UseWholeScaleFactors();

}  // namespace platform
