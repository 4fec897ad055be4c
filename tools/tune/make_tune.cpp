// make_tune <score> <output.mid>: compiles a tune in our score notation (see TuneScore.h)
// into a Standard MIDI File. The game's tune is tools/tune/grass_walk.score; the file it
// produces is kept as assets/tune.mid (build target update_tune_asset rewrites it).

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/tune/TuneScore.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_tune <score> <output.mid>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_tune: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  try {
    const std::vector<std::uint8_t> midi = tune::CompileScore(source);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
    out.close();
    if (!out) {
      std::cerr << "make_tune: cannot write " << argv[2] << "\n";
      std::remove(argv[2]);
      return 1;
    }
  } catch (const tune::ScoreError& error) {
    std::cerr << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
