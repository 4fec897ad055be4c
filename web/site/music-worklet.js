// Runs in the synthesizer's audio worklet, after js-synthesizer's own worklet script, and
// gives the page a way to quiet FluidSynth there: its error and warning lines (stubs of the
// browser build, channels whose instrument the cut SoundFont leaves out) would otherwise
// reach the page's console each time the music starts. The page says why there is no music
// at the console's verbose level itself.
'use strict';

const FLUID_ERROR = 1; // FluidSynth's log levels: 0 panic, 1 error, 2 warning, 3 information, 4 debug

// The page calls this by name (js-synthesizer's callFunction) once the synthesizer is made:
// from then on FluidSynth reports only a panic.
AudioWorkletGlobalScope.varloQuiet = () => AudioWorkletGlobalScope.JSSynth.disableLogging(FLUID_ERROR);
