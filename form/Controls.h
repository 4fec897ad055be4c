#pragma once
// The controls a window shell shows, as designed: names, captions, places, initial
// selection, in the order the keyboard focus visits them. Both shells build their controls
// from this table.

#include <array>

#include "game/Design.h"

namespace form {

enum class Control { kFront, kCmdRun, kCmdStop, kOptWalk, kOptRun, kOptPlod };

enum class ControlKind { kView, kButton, kOption };

struct ControlDesign {
  Control control;
  ControlKind kind;
  const char* name;     // the control's name, also its id in the page
  const char* caption;  // '&' marks the access key and is not shown
  design::Rect place;   // in the client area, pixels
  bool selected;        // an option chosen at start-up
};

inline constexpr const char* kWindowCaption = "Control Varlo";

// Tab order: the view first, then Start, Pause and the options from Walk to Plod.
inline constexpr std::array<ControlDesign, 6> kControls{{
    {Control::kFront, ControlKind::kView, "Front", "", design::kFront, false},
    {Control::kCmdRun, ControlKind::kButton, "cmdRun", "&Start", design::kCmdRun, false},
    {Control::kCmdStop, ControlKind::kButton, "cmdStop", "&Pause", design::kCmdStop, false},
    {Control::kOptWalk, ControlKind::kOption, "optWalk", "Walk", design::kOptWalk, true},
    {Control::kOptRun, ControlKind::kOption, "optRun", "Run", design::kOptRun, false},
    {Control::kOptPlod, ControlKind::kOption, "optPlod", "Plod", design::kOptPlod, false},
}};

}  // namespace form
