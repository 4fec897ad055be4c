// design_json OUTPUT: writes the design's numbers (game/Design.h) as JSON, for the scripts
// that drive the program from outside (window tests, soak run, benchmarks). The build
// writes design.json in the build folder with it.

#include <cstdio>

#include "game/Design.h"

namespace {

void PrintRect(std::FILE* out, const char* name, const design::Rect& r, bool last = false) {
  std::fprintf(out, "    \"%s\": [%d, %d, %d, %d]%s\n", name, r.left, r.top, r.width, r.height,
               last ? "" : ",");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: design_json OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "{\n");
  std::fprintf(out, "  \"client_size\": [%d, %d],\n", design::kClientWidth, design::kClientHeight);
  std::fprintf(out, "  \"controls\": {\n");
  PrintRect(out, "Front", design::kFront);
  PrintRect(out, "optPlod", design::kOptPlod);
  PrintRect(out, "optWalk", design::kOptWalk);
  PrintRect(out, "optRun", design::kOptRun);
  PrintRect(out, "cmdRun", design::kCmdRun);
  PrintRect(out, "cmdStop", design::kCmdStop, true);
  std::fprintf(out, "  },\n");
  std::fprintf(out, "  \"sprite_cell\": %d,\n", design::kSpriteCell);
  std::fprintf(out, "  \"sheet_size\": [%d, %d],\n", design::kSheetWidth, design::kSheetHeight);
  std::fprintf(out, "  \"tile_size\": %d,\n", design::kTileSize);
  std::fprintf(out, "  \"step_size\": %d,\n", design::kStepSize);
  std::fprintf(out, "  \"frame_delay_ms\": %d,\n", design::kFrameDelay);
  std::fprintf(out, "  \"pace_delay_ms\": {\"Walk\": %d, \"Run\": %d, \"Plod\": %d}\n", design::kWalkDelay,
               design::kRunDelay, design::kPlodDelay);
  std::fprintf(out, "}\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
