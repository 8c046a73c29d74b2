// What `ggasset room` prints about a room file: the room defined as the
// engine defines it (images decoded for their sizes, no window), its layers
// built as on entering and its objects made as when its table is defined.
#pragma once

#include <cstdio>

// Defines the room NAME from NAME.derov on the content search path and
// writes the report to OUT; the engine's messages go to the log. 0, or 1
// when the room could not be defined or its background is missing.
int printRoomReport(const char* name, std::FILE* out);
