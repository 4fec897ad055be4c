// A library by the synthesizer's name with none of its functions: found first on the
// library path, it is what a broken or foreign installation of it looks like to the music
// worker.
