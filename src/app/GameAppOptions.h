// The velmora command line: the runtime's own options (content folder,
// headless runs, frame count, fixed dt, screenshot, help, version, the
// natives list) are taken
// out here; everything else is handed on to the game, which reads "-w",
// "--windowed" and "--rmprefs" and ignores the rest.
#pragma once

#include "app/GGSDLApp.h"

#include <string>
#include <vector>

enum class GGOptionsAction { Run, Help, Version, Natives, UsageError };

struct GGRunOptions {
    GGOptionsAction action = GGOptionsAction::Run;
    // What a usage error was about.
    std::string problem;
    GGRunMode mode;
    // Empty for the preferences' choice of content.
    std::string gameDirectory;
    // Argument 0 and every argument that is not a runtime option, in order;
    // the pointers are the caller's.
    std::vector<char*> gameArguments;
};

GGRunOptions parseRunOptions(int argc, char** argv);

extern const char* const kVelmoraUsage;
extern const char* const kVelmoraHelp;
