#pragma once
// Whole scale factors: on a scaled display every pixel of the pictures must become a
// uniform block of whole device pixels, which a fractional factor (1.5 device pixels per
// pixel) cannot give, and the window must fit its screen.

namespace platform {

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

}  // namespace platform
