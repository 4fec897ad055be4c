#pragma once
// Option buttons drawn whole in short rows: the style's round indicator can be taller
// than an option the design makes shorter, and would lose its bottom rows there.

#include <vector>

class QRadioButton;

namespace platform {

// Draws the indicators of `options` no taller and wider than the shortest of them, each
// in the same style, so every option shows the same whole circle. Places, sizes and
// captions stay as they are.
void FitOptionIndicators(const std::vector<QRadioButton*>& options);

}  // namespace platform
