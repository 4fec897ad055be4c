#pragma once
// The tune as a synthesizer that plays whole files is given it: the events that a later
// event of the same instant overwrites before any sound is made are taken out of the file,
// so that such a synthesizer carries out what the desktop's player feed passes on
// (InstantCoalescer.h); a tune that piles a hundred thousand program changes onto one
// instant reaches it as a handful.
//
// An instant here is one tick of one track. A file's player hands over each track's due
// events together, track after track, so between two events of one track at one tick it
// hands over nothing but that track's own events at that tick: leaving one out there
// changes nothing that any other event observes, however the player groups ticks into
// blocks of sound. The player keeps tempo and the other meta events to itself; system
// exclusive messages, texts and lyrics reach the synthesizer's side, and end the holding
// as they do in the feed.

#include <cstdint>
#include <span>
#include <vector>

namespace audio {

// The tune less its overwritten events, for bytes that passed CheckMidiFile: the same
// header and tracks, every kept event at its own tick and in its own order (so the result
// passes the check too, as long), written with running status where it applies and never
// longer than `tune`. Bytes that cannot be read as such a file come back unchanged.
std::vector<std::uint8_t> CoalescedTune(std::span<const std::uint8_t> tune);

}  // namespace audio
