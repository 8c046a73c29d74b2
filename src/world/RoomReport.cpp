// The room report: every line is "key values" so a script can pick it apart.
#include "world/RoomReport.h"

#include "core/GGLog.h"
#include "core/GGString.h"
#include "world/Room.h"

#include <cinttypes>

int printRoomReport(const char* name, std::FILE* out)
{
    Room* room = Room::defineRoom(stringWithText(name));
    if (!room)
        return 1;
    // The engine goes on without the background (a room of size 0 that
    // draws nothing), but a report of that room would read as a good one.
    // The size is set only by a background found, so it tells without a
    // second search (whose own messages would repeat the first's). "Void"
    // has no file and so no background to miss.
    if (room->background && room->roomSize.x == 0 && room->roomSize.y == 0) {
        logError("Room %s is refused: its background %@ is not in sheet %@.", name, room->background.get(),
                 room->sheet.get());
        resetRooms();
        return 1;
    }
    room->createObjects();
    room->enterRoom();
    std::fprintf(out, "room %s id %d\n", name, room->id);
    std::fprintf(out, "size %g %g\n", room->roomSize.x, room->roomSize.y);
    std::fprintf(out, "scale %g\n", room->roomScale);
    std::fprintf(out, "bounds %g %g %g %g\n", room->roomBounds.x0, room->roomBounds.y0, room->roomBounds.x1,
                 room->roomBounds.y1);
    std::fprintf(out, "camera %g %g %g %g\n", room->cameraMinX, room->cameraMinY, room->cameraMaxX,
                 room->cameraMaxY);
    for (int32_t slot = 0; slot < kLayerSlots; ++slot) {
        const GGImage* image = room->layerImages[static_cast<size_t>(slot)].get();
        if (!image)
            continue;
        const GGPoint parallax = room->layerParallax[static_cast<size_t>(slot)];
        std::fprintf(out, "layer %d %s %g %g parallax %g %g\n", slot - 5,
                     image->frameName() ? image->frameName()->text() : "-", image->sourceSize().x,
                     image->sourceSize().y, parallax.x, parallax.y);
    }
    for (const GGRef<Entity>& e : room->objects) {
        const GGRect hot = e->hotspotInRoom();
        const GGPoint use = e->usePositionInRoom();
        std::fprintf(out,
                     "object %s type %d pos %g %g zsort %d layer %d hotspot %g %g %g %g use %g %g dir %d\n",
                     e->name ? e->name->text() : "-", e->type, e->position.x, e->position.y, e->sortKey,
                     e->layer, hot.x0, hot.y0, hot.x1, hot.y1, use.x, use.y, e->useDirection);
    }
    for (size_t i = 0; i < room->scalingZones.size(); ++i) {
        const ScalingZone& zone = room->scalingZones[i];
        const size_t rows = zone.table.size();
        std::fprintf(out, "zone %zu rect %g %g %g %g bottom %g top %g\n", i, zone.rect.x0, zone.rect.y0,
                     zone.rect.x1, zone.rect.y1, rows ? zone.table.front() : 1.0f,
                     rows > 1 ? zone.table[rows - 2] : 1.0f);
    }
    std::fprintf(out, "ambient %g %g %g %g\n", room->ambientLight.r, room->ambientLight.g,
                 room->ambientLight.b, room->ambientLight.a);
    for (size_t i = 0; i < room->lights.size(); ++i) {
        const RoomLight& light = room->lights[i];
        if (!light.enabled)
            continue;
        std::fprintf(out, "light %zu pos %g %g radius %g %g rate %g\n", i, light.position.x, light.position.y,
                     light.innerRadius, light.outerRadius, light.rate);
    }
    std::fprintf(out, "walkboxes %zu\n", room->walkboxes->walkboxes().size());
    room->exitRoom();
    resetRooms();
    return std::fflush(out) == 0 ? 0 : 1;
}
