#pragma once
// Holds back the slow start of playback (loading the synthesizer library, its forty or
// so dependencies and the SoundFont) while the program's window is building its first
// frame. Done at the same moment, that work competes with the window for the processors
// and for the dynamic loader, and the window appears later; held back, the tune starts
// a few tens of milliseconds after the window shows, which nobody hears.
//
// Open unless held. A worker never waits longer than kLoadingHoldLimit, so a window that
// is never painted (hidden, or shown on no screen) still gets its music.

#include <atomic>
#include <chrono>

namespace audio {

inline constexpr std::chrono::milliseconds kLoadingHoldLimit{1000};

void HoldBackgroundLoading();
void ReleaseBackgroundLoading();

// Waits until the gate is open, `cancel` is set, or kLoadingHoldLimit has passed since
// the call. Returns false when cancelled.
bool WaitForLoadingGate(const std::atomic<bool>& cancel);

}  // namespace audio
