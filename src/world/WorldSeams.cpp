// The world's two installed seams, the one raise every caller in the world
// goes through, and the line-time formula the world and the scene share.
#include "world/WorldSeams.h"

#include <cassert>

namespace {

struct WorldSeams {
    WorldScripts* scripts = nullptr;
    WorldServices* services = nullptr;
};
WorldSeams g_worldSeams;

} // namespace

void setWorldScripts(WorldScripts* scripts) { g_worldSeams.scripts = scripts; }
void setWorldServices(WorldServices* services) { g_worldSeams.services = services; }
WorldScripts* worldScripts() { return g_worldSeams.scripts; }
WorldServices* worldServices() { return g_worldSeams.services; }

std::optional<Mossy::Held> raiseScript(ScriptCallback callback, std::initializer_list<Mossy::Value> args)
{
    const std::span<const Mossy::Value> values(args.begin(), args.size());
    assert(callbackArgumentsFit(callback, values) &&
           "a callback raised with arguments its row does not take");
    if (!g_worldSeams.scripts)
        return std::nullopt;
    return g_worldSeams.scripts->raise(callback, values);
}

WorldSettings worldSettings()
{
    return g_worldSeams.services ? g_worldSeams.services->settings() : WorldSettings{};
}

float lineDuration(size_t bytes, const LineTiming& timing)
{
    return (static_cast<float>(bytes) * timing.charTime + timing.baseTime) * timing.speed + timing.minTime;
}
