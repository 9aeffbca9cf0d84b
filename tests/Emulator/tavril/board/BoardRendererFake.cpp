// The sprite renderer, recording the line ranges it is asked for.
#include "Emulator/tavril/video/tavril_video.h"
#include "tests/Emulator/tavril/board/BoardTestSupport.h"


void tavril_render_lines(int from, int to, int withFix) { fake_render_calls.push_back({from, to, withFix}); }
