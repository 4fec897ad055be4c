// The design's numbers, as the build wrote them from game/Design.h into design.json in the
// build folder named by VARLO_BUILD_DIR (the same file the Python tests read).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export const design = JSON.parse(readFileSync(join(process.env.VARLO_BUILD_DIR ?? '', 'design.json'), 'utf8'));
// A step is due once more than the pace's delay has passed: steps are this many ms apart.
export const STEP_MS = Object.fromEntries(Object.entries(design.pace_delay_ms).map(([pace, ms]) => [pace, ms + 1]));
