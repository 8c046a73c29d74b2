// What a soak run on random input asks of the game scene: where a player
// could click (the hotspots of the current room and the UI buttons, in
// game-screen points) and a line on the state that grows over a long run
// (the script heap, which frees nothing while reference counting is off).
#include "game/GameScene.h"

#include "game/GameSceneWorld.h"
#include "script/MossyValue.h"
#include "world/Room.h"

#include <cstdio>

void GameScene::touchTargets(std::vector<GGPoint>& points)
{
    const GGPoint size = m_bridge ? m_bridge->screenSize() : kDefaultScreenSize;
    if (Room* room = currentRoom()) {
        std::vector<GGPoint> inRoom;
        room->touchTargets(m_cameraPosition, m_selectedActor.get(), inRoom);
        for (const GGPoint point : inRoom) {
            const GGPoint screen = toScreenPoint(point);
            if (screen.x >= 0 && screen.x < size.x && screen.y >= 0 && screen.y < size.y)
                points.push_back(screen);
        }
    }
    gameUI().buttonCentres(points);
}

std::string GameScene::soakStatus() const
{
    const Mossy::HeapCensus heap = Mossy::heapCensus();
    const Room* room = currentRoom();
    char line[256];
    std::snprintf(line, sizeof line,
                  "room %s; script heap: %d tables, %d arrays, %d closures, %d strings of %zu bytes",
                  room && room->name ? room->name->text() : "none", heap.tables, heap.arrays, heap.closures,
                  heap.strings, heap.stringBytes);
    return line;
}
