// libFuzzer target for room files: each input is written as a ".derov" file
// and defined as the scripts define a room, its objects made, then entered,
// updated with an actor walking, drawn and left. No sheet exists, so every
// room has no background and a height of 0, which is where the scale table
// reads must stay inside their table. Beyond not crashing, every scale the
// room answers must be a finite number.
#include "FuzzRuntime.h"

#include "core/GGPaths.h"
#include "core/GGString.h"
#include "render/TransformStack.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string g_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    char pattern[] = "/tmp/fuzz_room_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        std::abort();
    g_folder = made;
    addSearchPath(g_folder.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = g_folder + "/Fuzz.derov";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        const GGPoolScope pool;
        if (Room* room = Room::defineRoom(stringWithText("Fuzz"))) {
            room->createObjects();
            Entity* actor = Entity::createActorEntity(stringWithText("Walker"), nullptr);
            room->addActor(actor);
            setCurrentRoom(room);
            room->enterRoom();
            for (const float y : {-10.0f, 0.0f, 50.5f, 479.0f, 1e9f})
                check(std::isfinite(room->scaleAt({10, y})));
            actor->setPositionEntity({10, 10});
            actor->walkTo({200, 120}, 0);
            for (int frame = 0; frame < 30; ++frame)
                room->updateRoom(0.1f);
            check(std::isfinite(actor->position.x) && std::isfinite(actor->position.y));
            room->drawRoom({0, 0});
            (void)room->actorAt({10, 10}, nullptr);
            (void)room->objectAt({10, 10}, {0, 0});
            room->exitRoom();
        }
        resetRooms();
        resetEntities();
    }
    return 0;
}
