// The velmora executable: the runtime's options, then the one application
// with the first scene it starts, whose run is the process's exit status.
#include "app/GameApp.h"
#include "app/GameAppOptions.h"
#include "game/GameSceneFactory.h"
#include "game/natives/GameNatives.h"
#include "game/sound/GameSound.h"
#include "script/MossyVM.h"

#include <cstdio>
#include <cstdlib>

namespace {

GGBaseScene* makeFirstScene() { return makeGameScene(); }

// The natives a game's machine gets, registered on a machine of their own:
// nothing else starts, so no window opens and no script runs.
int listNatives()
{
    Mossy::MossyVM vm(0);
    registerEveryGameNative(vm);
    std::fputs(nativeListing(vm).c_str(), stdout);
    return kExitNormal;
}

} // namespace

int main(int argc, char** argv)
{
    GGRunOptions options = parseRunOptions(argc, argv);
    switch (options.action) {
    case GGOptionsAction::Help: std::printf("%s\n\n%s", kVelmoraUsage, kVelmoraHelp); return kExitNormal;
    case GGOptionsAction::Version:
        std::printf("velmora %d.%d.%d\n", kEngineVersion.major, kEngineVersion.minor, kEngineVersion.build);
        return kExitNormal;
    case GGOptionsAction::Natives: return listNatives();
    case GGOptionsAction::UsageError:
        std::fprintf(stderr, "velmora: %s\n%s\n", options.problem.c_str(), kVelmoraUsage);
        return kExitUsage;
    case GGOptionsAction::Run: break;
    }
    // SDL reads the driver when it starts, so this goes first.
    if (options.mode.headless)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    GameApp app;
    app.setRunMode(options.mode);
    app.setSceneFactory(makeFirstScene);
    if (!options.gameDirectory.empty())
        app.setGameDirectory(options.gameDirectory.c_str());
    setApplication(&app);
    installGameSound();
    const int status = app.run(static_cast<int>(options.gameArguments.size()), options.gameArguments.data());
    setApplication(nullptr);
    return status;
}
