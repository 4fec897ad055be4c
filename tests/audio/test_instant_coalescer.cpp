// Which events of an instant reach the synthesizer: those a later event of the same
// instant overwrites before any sound is made are left out, and nothing else is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/InstantCoalescer.h"
#include "audio/MidiStatus.h"

namespace {

using Event = audio::InstantCoalescer::Event;

using namespace audio::midi;
// Passed treats a step of this kind as a call to EndInstant instead of a Take.
constexpr int kEndOfInstant = -1;  // not an event: the instant ends here

// The name doubles as the handle: Take receives a pointer to the Step, and the callback reads the
// name back from it.
struct Step {
  const char* name;  // what is passed on is told by these names
  Event event;
};

// Feeds the steps to a coalescer, then ends the instant; the names of what was passed on.
std::string Passed(const std::vector<Step>& steps) {
  std::string passed;
  // The callback gets the handle that was given to Take. It casts the handle back to a Step and
  // appends its name, separating names with single spaces, so the result reads in the order the
  // events were passed on.
  audio::InstantCoalescer coalescer([&passed](void* handle) {
    passed += (passed.empty() ? "" : " ") + std::string(static_cast<const Step*>(handle)->name);
  });
  for (const Step& step : steps) {
    if (step.event.kind == kEndOfInstant) {
      coalescer.EndInstant();
    } else {
      // Take wants a non-const handle. The callback only reads through it, so casting away const
      // here changes nothing.
      coalescer.Take(step.event, const_cast<Step*>(&step));
    }
  }
  // This final EndInstant lets whatever a case leaves held show up in the result. An extra end at
  // the close of a case passes nothing more, as the last case shows.
  coalescer.EndInstant();
  return passed;
}

TEST(InstantCoalescer, LeavesOutOnlyWhatALaterEventOfTheInstantOverwritesUnobserved) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* passed;
  };
  const Step end{"end", {kEndOfInstant, 0, 0, 0}};
  // Some traces through the cases. "Channels apart": a2 replaces a1 on channel 0, while b1 on
  // channel 1 is passed just before on1. "Each controller": each later value takes the slot of its
  // first, giving vol, pan, bend, key 60, pressure, key 61. "Pedals": vol1 goes out before
  // sustain, because sustain passes at once after what is held.
  const Case cases[] = {
      {"program changes: the last",
       {{"p1", {kProgramChange, 0, 1, 0}},
        {"p2", {kProgramChange, 0, 2, 0}},
        {"p3", {kProgramChange, 0, 3, 0}}},
       "p3"},
      {"a note starting between program changes hears the first",
       {{"p1", {kProgramChange, 0, 1, 0}}, {"on", {kNoteOn, 0, 60, 100}}, {"p2", {kProgramChange, 0, 2, 0}}},
       "p1 on p2"},
      {"note-offs observe nothing, velocity 0 included",
       {{"p1", {kProgramChange, 0, 1, 0}},
        {"off", {kNoteOff, 0, 60, 0}},
        {"on0", {kNoteOn, 0, 61, 0}},
        {"p2", {kProgramChange, 0, 2, 0}}},
       "off on0 p2"},
      {"channels apart; a channel's held events go before its note",
       {{"a1", {kProgramChange, 0, 1, 0}},
        {"b1", {kProgramChange, 1, 1, 0}},
        {"a2", {kProgramChange, 0, 2, 0}},
        {"on1", {kNoteOn, 1, 60, 100}}},
       "b1 on1 a2"},
      {"each controller, the pressures and the bend: their last values, in the order first held",
       {{"vol1", {kControlChange, 0, 7, 1}},
        {"pan", {kControlChange, 0, 10, 64}},
        {"bend1", {kPitchBend, 0, 0, 64}},
        {"key60a", {kKeyPressure, 0, 60, 1}},
        {"press1", {kChannelPressure, 0, 1, 0}},
        {"key61", {kKeyPressure, 0, 61, 1}},
        {"vol2", {kControlChange, 0, 7, 2}},
        {"bend2", {kPitchBend, 0, 0, 65}},
        {"key60b", {kKeyPressure, 0, 60, 2}},
        {"press2", {kChannelPressure, 0, 2, 0}}},
       "vol2 pan bend2 key60b press2 key61"},
      {"a bank selection comes after the program held before it",
       {{"p1", {kProgramChange, 0, 1, 0}},
        {"bank", {kControlChange, 0, 0, 1}},
        {"p2", {kProgramChange, 0, 2, 0}}},
       "p1 bank p2"},
      {"pedals, data entry and channel modes go at once, after what the channel holds",
       {{"vol1", {kControlChange, 0, 7, 1}},
        {"sustain", {kControlChange, 0, 64, 127}},
        {"vol2", {kControlChange, 0, 7, 2}},
        {"data", {kControlChange, 0, 6, 2}},
        {"vol3", {kControlChange, 0, 7, 3}},
        {"reset", {kControlChange, 0, 121, 0}},
        {"vol4", {kControlChange, 0, 7, 4}}},
       "vol1 sustain vol2 data vol3 reset vol4"},
      {"a system message goes after everything held, on every channel",
       {{"a1", {kProgramChange, 0, 1, 0}},
        {"vol", {kControlChange, 3, 7, 1}},
        {"sysex", {kSystemExclusive, 0, 6, 1}},
        {"a2", {kProgramChange, 0, 2, 0}}},
       "a1 vol sysex a2"},
      {"the end of an instant passes what is held",
       {{"p1", {kProgramChange, 0, 1, 0}}, end, {"p2", {kProgramChange, 0, 2, 0}}, end, end},
       "p1 p2"},
  };
  // The label of the failing case is streamed after each comparison.
  for (const Case& c : cases) EXPECT_EQ(Passed(c.steps), c.passed) << c.what;
}

}  // namespace
