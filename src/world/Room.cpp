// Room definition from its file, the layers built on entering, scaling zones,
// lights, triggers, hit tests, and the enter / update / draw / exit cycle.
#include "world/Room.h"

#include "core/GGArchive.h"
#include "core/GGArray.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGRandom.h"
#include "render/GGSpriteSheet.h"
#include "render/TransformStack.h"
#include "world/ScriptTables.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// All rooms defined so far, the room being played and the lazily built defines table; resetRooms
// empties the first two, while the defines table, once built, stays.
struct RoomState {
    std::vector<GGRef<Room>> rooms;
    GGRef<Room> current;
    GGRef<GGDictionary> defines;
};
RoomState g_rooms;

// Corners may come in either order and the edges count as inside: the rect (10, 5, 0, 0) contains
// both (0, 0) and (10, 5).
bool rectContains(GGRect r, GGPoint p)
{
    const float x0 = std::min(r.x0, r.x1), x1 = std::max(r.x0, r.x1);
    const float y0 = std::min(r.y0, r.y1), y1 = std::max(r.y0, r.y1);
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// Shifts both corners by the same offset, so a hotspot or clip rect written relative to a position
// becomes a rect in room coordinates.
GGRect moved(GGRect r, GGPoint by) { return {r.x0 + by.x, r.y0 + by.y, r.x1 + by.x, r.y1 + by.y}; }

// Loops that call scripts walk a copy: a script may create objects, move
// actors or switch rooms while the loop runs.
EntityList snapshot(const EntityList& list) { return list; }

} // namespace

// Built on the first call and returned unchanged afterwards. Direction words map to the bit values
// 1, 2, 4 and 8, and the yes/no words map to 1 and 0. Room files and their object entries are read
// with these defines.
GGDictionary* roomDefines()
{
    if (!g_rooms.defines) {
        g_rooms.defines = GGRef<GGDictionary>::adopt(GGDictionary::make());
        const std::pair<const char*, int32_t> names[] = {
            {"RIGHT", 1}, {"DIR_RIGHT", 1}, {"LEFT", 2}, {"DIR_LEFT", 2}, {"FRONT", 4}, {"DIR_FRONT", 4},
            {"BACK", 8},  {"DIR_BACK", 8},  {"true", 1}, {"TRUE", 1},     {"yes", 1},   {"YES", 1},
            {"false", 0}, {"FALSE", 0},     {"no", 0},   {"NO", 0},
        };
        for (const auto& [key, value] : names)
            g_rooms.defines->setInt(key, value);
    }
    return g_rooms.defines.get();
}

// Drops every entry that holds this entity; an entity that is not in the list leaves it unchanged.
void removeFromList(EntityList& list, Entity* entity)
{
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const GGRef<Entity>& e) { return e.get() == entity; }),
        list.end());
}

// The entity is retained before it is removed, so it survives even if this list held its only
// reference. It goes in before the first entry with a smaller sortKey, which keeps the list in
// descending order and puts it after entries with an equal key: keys 9, 5, 2 plus a new 5 give 9,
// 5, new 5, 2. Calling this on an entity already in the list re-sorts it.
void sortedInsert(EntityList& list, Entity* entity)
{
    GGRef<Entity> keep = GGRef<Entity>::retain(entity);
    removeFromList(list, entity);
    auto at = std::find_if(list.begin(), list.end(),
                           [&](const GGRef<Entity>& e) { return e->sortKey < entity->sortKey; });
    list.insert(at, keep);
}

// For each axis, span is the truncated screen size divided by the room scale, that is, the room
// units on screen. If the room fits in the span, both limits are its truncated centre. Otherwise
// each limit sits half a span in from its end. Example: x from 0 to 1000, screen 320, scale 2
// gives span 160 and limits 80 and 920. With x from 0 to 100 the limits are both 50.
CameraLimits cameraLimits(GGRect bounds, GGPoint screen, float scale)
{
    auto axis = [scale](float a0, float a1, float size, float* lo, float* hi) {
        const float span = std::trunc(size) / scale;
        if (std::fabs(a1 - a0) <= span) {
            *lo = *hi = std::trunc((a0 + a1) * 0.5f);
        } else {
            *lo = std::trunc(span * 0.5f + a0);
            *hi = std::trunc(a1 - span * 0.5f);
        }
    };
    CameraLimits limits{};
    axis(bounds.x0, bounds.x1, screen.x, &limits.minX, &limits.maxX);
    axis(bounds.y0, bounds.y1, screen.y, &limits.minY, &limits.maxY);
    // X limits closer than 3 units collapse onto maxX. The swaps keep min at or below max when the
    // bounds are given high to low and the room is wider than the span.
    if (std::fabs(limits.minX - limits.maxX) < 3)
        limits.minX = limits.maxX;
    if (limits.maxX < limits.minX)
        std::swap(limits.minX, limits.maxX);
    if (limits.minY > limits.maxY)
        std::swap(limits.minY, limits.maxY);
    return limits;
}

Room::Room() : GGObject(kKindObject) {}

Room::~Room() = default;

// Returns null for a null name, for a name already defined, and for any file that fails the checks
// below. A room is registered in g_rooms only on the paths that return it.
Room* Room::defineRoom(GGString* name)
{
    if (!name)
        return nullptr;
    if (roomNamed(name)) {
        logError("Room '%@' already exists.", name);
        return nullptr;
    }
    GGRef<Room> room = GGRef<Room>::adopt(new Room);
    room->name = GGRef<GGString>::retain(name);
    room->walkboxes = GGRef<WalkBoxes>::adopt(WalkBoxes::make());
    // Slot 5 is the room's own layer (zsort 0 plus 5). Parallax 1, 1 makes it move with the camera
    // at full rate.
    room->layerParallax[5] = {1, 1};
    // The room named Void reads no file. It gets only an id and empty walkboxes, and it has no
    // sheet, background or scale.
    if (name->isEqualToText("Void")) {
        room->id = nextWorldId();
        g_rooms.rooms.push_back(room);
        return room.get();
    }

    // The file is the room name plus ".derov" and is read with the shared defines; a file that is
    // not a dictionary counts as not found.
    GGString* fileName = stringWithFormat("%@.derov", name);
    GGDictionary* definition = asDictionary(dictionaryFromArchive(fileName->text(), roomDefines()));
    if (!definition) {
        logError("Error in '%@': File not found.", fileName);
        return nullptr;
    }
    definition->setDefines(roomDefines());
    GGString* sheetName = definition->getString("sheet", nullptr);
    if (!sheetName) {
        logError("Error in '%@': Key 'sheet' not found.", fileName);
        return nullptr;
    }
    GGString* background = nullptr;
    GGString* background2 = nullptr;
    // background is either one image name or an array whose second name is a right half, placed
    // beside the first by loadBackground.
    GGObject* backgroundValue = definition->objectFor("background");
    if (GGArray* pair = asArray(backgroundValue)) {
        if (pair->count() > 0)
            background = asString(pair->objectAt(0));
        if (pair->count() > 1)
            background2 = asString(pair->objectAt(1));
    } else {
        background = asString(backgroundValue);
    }
    if (!background || background->length() == 0) {
        logError("Error in '%@': 'background' not found.", fileName);
        return nullptr;
    }
    // A zero or non-finite scale is rejected because cameraLimits and touchArea divide by it.
    const float scale = definition->getFloat("room_scale", 0);
    if (scale == 0 || !std::isfinite(scale)) {
        logError("Error in '%@': 'room_scale' not found.", fileName);
        return nullptr;
    }
    // An all-zero rect is what getRect returns by default, so it is treated as a missing key.
    const GGRect bounds = definition->getRect("room_bounds", GGRect{});
    if (bounds.x0 == 0 && bounds.y0 == 0 && bounds.x1 == 0 && bounds.y1 == 0) {
        logError("Error in '%@': 'room_bounds' not found.", fileName);
        return nullptr;
    }

    // The id is taken only after every check has passed.
    room->id = nextWorldId();
    room->sheet = GGRef<GGString>::retain(sheetName);
    room->background = GGRef<GGString>::retain(background);
    if (background2)
        room->background2 = GGRef<GGString>::retain(background2);
    room->definition = GGRef<GGDictionary>::retain(definition);
    room->roomScale = scale;
    room->roomBounds = bounds;

    WorldServices* services = worldServices();
    const GGPoint screen = services ? services->screenSize() : kDefaultScreenSize;
    const CameraLimits limits = cameraLimits(bounds, screen, scale);
    room->cameraMinX = limits.minX;
    room->cameraMinY = limits.minY;
    room->cameraMaxX = limits.maxX;
    room->cameraMaxY = limits.maxY;

    // The walk graphs are not built here. The dirty flag makes enterRoom or the next updateRoom
    // build them.
    if (GGArray* boxes = definition->getArray("walkboxes", nullptr))
        room->walkboxes->loadWalkboxes(name, boxes,
                                       worldSettings().walkboxesDisabled ? GGWalkboxSetting::Disabled
                                                                         : GGWalkboxSetting::Enabled);
    room->walkboxesDirty = true;

    room->ambientLight = definition->getColor("ambient_light", GGColor{1, 1, 1, 1});
    if (GGArray* lights = definition->getArray("lights", nullptr)) {
        for (GGObject* element : *lights) {
            GGDictionary* light = asDictionary(element);
            if (!light)
                continue;
            const int32_t lightId = light->getInt("id", 0);
            // A negative id would write before the lights.
            if (lightId < 0 || lightId >= kRoomLights) {
                logWarning("Warning in '%@': Light id %d is out of range (0 to 15).", fileName, lightId);
                continue;
            }
            // lightId has already been checked against 0 to kRoomLights - 1. current starts at
            // color1 and changes only when the light flickers.
            RoomLight& slot = room->lights[static_cast<size_t>(lightId)];
            slot.enabled = true;
            slot.position = light->getPoint("pos", GGPoint{});
            slot.color1 = light->getColor("color1", GGColor{0, 0, 0, 1});
            slot.color2 = light->getColor("color2", GGColor{0, 0, 0, 1});
            slot.current = slot.color1;
            slot.rate = light->getFloat("rate", 0);
            slot.outerRadius = light->getFloat("oradius", 0);
            slot.innerRadius = light->getFloat("iradius", 0);
            slot.clipping = light->getRect("clipping", GGRect{});
            slot.intensity = 1;
        }
    }

    // This call sets roomSize, which buildScalingZones reads for the table height, so it must come
    // before the zones are built. Its report flag logs missing or odd-sized images once, at
    // definition time.
    room->loadBackground(true);
    // Layers are built on entering; the background image is not kept.
    room->layerImages[5] = GGRef<GGImage>();
    room->layerParallax[5] = {1, 1};
    if (GGArray* scaling = definition->getArray("scaling", nullptr))
        room->buildScalingZones(scaling);

    g_rooms.rooms.push_back(room);
    return room.get();
}

// Puts the background in layer slot 5 and sets roomSize from it. When there is a background2, it
// becomes a child of the first image, and the pair is centred: with widths 1000 and 600 the first
// image sits at -300, the second at 800 relative to it, and roomSize.x becomes 1600. If
// background2 is missing it still returns true, and the width is that of the first image alone.
bool Room::loadBackground(bool report)
{
    GGSheetMessages messages = report ? GGSheetMessages::Logged : GGSheetMessages::Quiet;
    GGImage* image = findSheetImage(sheet.get(), background.get(), messages);
    if (!image) {
        if (report)
            logError("Error in '%@': Can't find background for '%@'", name.get(), sheet.get());
        return false;
    }
    layerImages[5] = GGRef<GGImage>::retain(image);
    const GGPoint size = image->sourceSize();
    roomSize = size;
    if (report && size.x > 2048)
        logWarning("Room %@ background > 2048", name.get());
    if (report && static_cast<int64_t>(size.x) % 2 != 0)
        logError("Error in'%@': Background image %@ can't be an odd size", name.get(), background.get());
    if (background2) {
        GGImage* second = findSheetImage(sheet.get(), background2.get(), messages);
        if (!second) {
            if (report)
                logError("Error in '%@': Can't find background2 for '%@'", name.get(), sheet.get());
            return true;
        }
        const float w1 = size.x;
        const float w2 = second->sourceSize().x;
        if (report && static_cast<int64_t>(w2) % 2 != 0)
            logError("Error in'%@': Background images %@ can't be an odd size", name.get(),
                     background2.get());
        image->addChild(second);
        image->setPosition({-w2 / 2, 0});
        second->setPosition({w1 / 2 + w2 / 2, 0});
        roomSize.x = w1 + w2;
    }
    return true;
}

// The first object entry whose name matches gives the rect: its hotspot moved by its pos. A false
// result makes buildScalingZones stop.
bool Room::zoneRectFromTrigger(GGString* triggerName, GGRect* out) const
{
    // The objects do not exist yet while the room is defined: the trigger is
    // found among the file's own object entries.
    GGArray* elements = definition ? definition->getArray("objects", nullptr) : nullptr;
    if (!elements)
        return false;
    for (GGObject* element : *elements) {
        GGDictionary* object = asDictionary(element);
        if (!object)
            continue;
        GGString* objectName = object->getString("name", nullptr);
        if (objectName && objectName->isEqual(triggerName)) {
            *out = moved(object->getRect("hotspot", GGRect{}), object->getPoint("pos", GGPoint{}));
            return true;
        }
    }
    return false;
}

// Each zone gets a table with one scale per pixel row, 0 through the room height, all starting at
// 1. Entries read as "scale@y" and must rise in y. Rows from the previous y to this y are blended
// linearly from the previous scale, and rows above it are set to this scale until a later entry
// overwrites them. Example with height 100 and entries 0.5@20 then 1@60: row 10 is 0.75 and rows
// 21 to 59 first hold 0.5; the second entry then makes row 40 equal 0.75 and rows 60 to 99 equal
// 1.
void Room::buildScalingZones(GGArray* scaling)
{
    scalingZones.clear();
    if (!scaling || scaling->count() == 0)
        return;
    GGString* fileName = name ? stringWithFormat("%@.derov", name.get()) : stringWithText("");
    const int32_t height = std::max(0, static_cast<int32_t>(roomSize.y));

    auto buildZone = [&](GGArray* entries, GGRect rect) {
        ScalingZone zone;
        zone.rect = rect;
        zone.table.assign(static_cast<size_t>(height) + 1, 1.0f);
        float prevScale = 1, prevY = 0;
        for (GGObject* value : *entries) {
            GGString* entry = asString(value);
            float c = 0, d = 0;
            if (entry)
                std::sscanf(entry->text(), "%f@%f", &c, &d);
            // A bad or out-of-order entry drops the zone being built with a warning, but zones
            // built before it are kept. A string that fails to parse reads as 0@0 and is caught
            // here.
            if (!entry || (c == 0 && d == 0) || !std::isfinite(c) || !std::isfinite(d)) {
                logWarning("Warning in '%@': Actor scale value '%@' is invalid.", fileName,
                           entry ? entry : stringWithText(""));
                return;
            }
            if (d < prevY) {
                logWarning("Warning in '%@': Sort array must go from bottom to top.", fileName);
                return;
            }
            // Bounded by the table: a huge y does not run on past the room.
            const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::trunc(prevY)));
            // Compared as floats first: a huge y does not fit an integer.
            const int64_t last =
                d >= static_cast<float>(height) ? height : static_cast<int64_t>(std::floor(d));
            for (int64_t j = first; j <= last; ++j) {
                // Equal y: no blend to make, the entry's scale holds at once.
                const float f = d == prevY ? 1.0f : (static_cast<float>(j) - prevY) / (d - prevY);
                float v;
                if (f <= 0)
                    v = prevScale;
                else if (f >= 1)
                    v = c;
                else
                    v = (1 - f) * prevScale + f * c;
                zone.table[static_cast<size_t>(j)] = v;
            }
            const int64_t above =
                d + 1 >= static_cast<float>(height) ? height : static_cast<int64_t>(std::trunc(d + 1));
            for (int64_t j = above; j < height; ++j)
                zone.table[static_cast<size_t>(j)] = c;
            prevScale = c;
            prevY = d;
        }
        // The limit is checked only once a zone is finished, so zones past kMaxScalingZones are
        // built and then discarded.
        if (static_cast<int32_t>(scalingZones.size()) >= kMaxScalingZones) {
            logWarning("Warning in '%@': Too many scaling zones.", fileName);
            return;
        }
        scalingZones.push_back(std::move(zone));
    };

    // A plain list of strings is one zone with an empty rect. Otherwise each dictionary is a zone,
    // optionally limited to a trigger's rect.
    if (isString(scaling->objectAt(0))) {
        buildZone(scaling, GGRect{});
        return;
    }
    for (GGObject* element : *scaling) {
        GGDictionary* zone = asDictionary(element);
        if (!zone)
            continue;
        GGRect rect{};
        if (GGString* trigger = zone->getString("trigger", nullptr)) {
            // A trigger name with no matching object ends the whole scaling list, and the zones
            // that follow are not built.
            if (!zoneRectFromTrigger(trigger, &rect))
                return;
        }
        GGArray* entries = zone->getArray("scaling", nullptr);
        if (entries)
            buildZone(entries, rect);
    }
}

// Zone 0 is the fallback and is never tested against its rect. The first later zone whose rect
// contains p is used instead.
float Room::scaleAt(GGPoint p) const
{
    if (scalingZones.empty())
        return 1;
    const ScalingZone* zone = &scalingZones[0];
    for (size_t i = 1; i < scalingZones.size(); ++i) {
        if (rectContains(scalingZones[i].rect, p)) {
            zone = &scalingZones[i];
            break;
        }
    }
    if (zone->table.empty())
        return 1;
    const int64_t height = static_cast<int64_t>(roomSize.y);
    int64_t row;
    // The negated test also sends NaN to row 0. Points below the room use its last row.
    if (!(p.y >= 0))
        row = 0;
    else if (p.y >= static_cast<float>(height))
        row = height - 1;
    else
        row = static_cast<int64_t>(p.y);
    // A room without a background has height 0: the row stays in the table.
    row = std::clamp<int64_t>(row, 0, static_cast<int64_t>(zone->table.size()) - 1);
    return zone->table[static_cast<size_t>(row)];
}

// Starts from the ambient light, and each enabled light in slot order blends over the result. A
// light's clip rect is relative to its position; an all-zero clip becomes a square of the outer
// radius. The mix is 1 within the inner radius and falls linearly to 0 at the outer one: with
// radii 10 and 30, a point 20 away gets half the light's current colour. Alpha stays that of the
// ambient light.
GGColor Room::litColor(GGPoint p) const
{
    GGColor color = ambientLight;
    for (const RoomLight& light : lights) {
        if (!light.enabled)
            continue;
        GGRect clip = light.clipping;
        if (clip.x0 == 0 && clip.y0 == 0 && clip.x1 == 0 && clip.y1 == 0)
            clip = {-light.outerRadius, -light.outerRadius, light.outerRadius, light.outerRadius};
        if (!rectContains(moved(clip, light.position), p))
            continue;
        const float d = std::hypot(p.x - light.position.x, p.y - light.position.y);
        if (d > light.outerRadius)
            continue;
        float mix = 1;
        if (d > light.innerRadius) {
            const float span = light.outerRadius - light.innerRadius;
            mix = span > 0 ? 1 - (d - light.innerRadius) / span : 1;
        }
        color.r = mix * light.current.r + (1 - mix) * color.r;
        color.g = mix * light.current.g + (1 - mix) * color.g;
        color.b = mix * light.current.b + (1 - mix) * color.b;
    }
    return color;
}

// The entity is first taken out of the drawn list and every layer list, so it ends up in at most
// one of them. kDetachedLayer leaves it in none and does not change its layer field. Layer 0 means
// the drawn list. An out-of-range layer is stored in the field but puts the entity in no list.
void Room::attachToLayer(Entity* entity, int32_t index)
{
    removeFromList(drawn, entity);
    for (EntityList& list : layerObjects)
        removeFromList(list, entity);
    if (index == kDetachedLayer)
        return;
    if (index == 0) {
        sortedInsert(drawn, entity);
        entity->layer = 0;
        return;
    }
    entity->layer = index;
    if (index + 5 >= 0 && index + 5 < kLayerSlots)
        sortedInsert(layerObjects[static_cast<size_t>(index + 5)], entity);
    else
        logError("Attaching object to illegal parallax layer %d", index);
}

// Returns how many walkboxes changed. Any change marks the walk graphs for rebuilding on the next
// enter or update.
int32_t Room::setWalkboxHidden(const GGString* name, bool hidden)
{
    const int32_t count = walkboxes ? walkboxes->setWalkboxHidden(name, hidden) : 0;
    if (count != 0)
        walkboxesDirty = true;
    return count;
}

// The actor is taken out of its previous room's actor and drawn lists. joining is worked out
// before the room is reassigned. Adding an actor already in this room only re-sorts it.
void Room::addActor(Entity* entity)
{
    GGRef<Entity> keep = GGRef<Entity>::retain(entity);
    if (!entity->isActor())
        logWarning("Adding non-actor %@ to a room.", entity->name.get());
    if (entity->room && entity->room.get() != this) {
        Room* previous = entity->room.get();
        if (!entity->isActor())
            logWarning("Removing non-actor %@ from a room.", entity->name.get());
        removeFromList(previous->actors, entity);
        removeFromList(previous->drawn, entity);
    }
    const bool joining = entity->room.get() != this;
    entity->room = GGRef<Room>::retain(this);
    entity->roomId = id;
    sortedInsert(actors, entity);
    // An actor joining the room on screen is drawn from now on and told so;
    // entering a room puts the actors already there in the drawn list.
    if (joining && this == currentRoom() && !entering) {
        sortedInsert(drawn, entity);
        raiseScript(ScriptCallback::EnterActor, {entity->table.get()});
    }
}

// The actor's room is cleared only if it points here, so removing it from a room it has already
// left does not detach it from its new one.
void Room::removeActor(Entity* entity)
{
    GGRef<Entity> keep = GGRef<Entity>::retain(entity);
    if (!entity->isActor())
        logWarning("Removing non-actor %@ from a room.", entity->name.get());
    removeFromList(actors, entity);
    removeFromList(drawn, entity);
    if (entity->room.get() == this) {
        entity->room = GGRef<Room>();
        entity->roomId = 0;
    }
}

// Used after a sortKey change. An entity that is not being drawn is left out, because sortedInsert
// would add it.
void Room::resortDrawn(Entity* entity)
{
    if (std::find_if(drawn.begin(), drawn.end(), [&](const GGRef<Entity>& e) { return e.get() == entity; }) !=
        drawn.end())
        sortedInsert(drawn, entity);
}

// Takes the first free slot, where a free slot has objectId 0. State 6 enables both the enter call
// (2) and the exit call (4). The rect is captured now, so moving the object later does not move
// the trigger. Returns the object id, or 0 when all kTriggerSlots are in use.
int32_t Room::addTrigger(Entity* object, const Mossy::Held& callback)
{
    for (TriggerSlot& slot : triggers) {
        if (slot.objectId != 0)
            continue;
        slot.objectId = object->id;
        slot.state = 6;
        slot.insideCall = false;
        slot.rect = object->hotspotInRoom();
        slot.callback = callback;
        slot.object = GGRef<Entity>::retain(object);
        return object->id;
    }
    return 0;
}

// Flag 1 means both calls, 6. Any other flag is stored as given: 0 disables the slot for
// insideTrigger, and 2 or 4 allows only one kind of call.
void Room::enableTrigger(int32_t triggerId, int32_t flag)
{
    for (TriggerSlot& slot : triggers)
        if (slot.objectId == triggerId && triggerId != 0)
            slot.state = flag == 1 ? 6 : flag;
}

// Returns 0 when the slot is found and cleared, and -107 when no slot holds that id.
int32_t Room::removeTrigger(int32_t triggerId)
{
    for (TriggerSlot& slot : triggers) {
        if (slot.objectId == triggerId && triggerId != 0) {
            slot = TriggerSlot{};
            return 0;
        }
    }
    return -107;
}

bool Room::insideTrigger(int32_t index, GGPoint p, bool ignoreInsideCall) const
{
    if (index < 0 || index >= kTriggerSlots)
        return false;
    const TriggerSlot& slot = triggers[static_cast<size_t>(index)];
    if (slot.objectId == 0 || slot.state == 0)
        return false;
    // While the slot's own callback runs, it counts as not containing anything, so the callback
    // cannot trigger its own enter again.
    if (slot.insideCall && !ignoreInsideCall)
        return false;
    return rectContains(slot.rect, p);
}

// triggerInside holds one bit per slot in a 64-bit mask. An actor not yet flagged but inside a
// slot gets call 2 and the bit is set. A flagged actor that is outside, tested while ignoring
// insideCall, gets call 4 and the bit is cleared. With calls false the bits still change, but no
// script runs. Non-actors lose their bits; nothing is tested while the room is entering or
// triggers are suspended.
void Room::checkTriggers(Entity* actor, bool calls)
{
    if (entering || triggersSuspended)
        return;
    if (!actor->isActor()) {
        actor->triggerInside = 0;
        return;
    }
    GGRef<Entity> keepActor = GGRef<Entity>::retain(actor);
    for (int32_t i = 0; i < kTriggerSlots; ++i) {
        if (triggers[static_cast<size_t>(i)].objectId == 0)
            continue;
        const uint64_t bit = uint64_t{1} << i;
        const bool inside = insideTrigger(i, actor->position, false);
        // The call runs only if the slot's state allows this bit. The object and callback are
        // copied before the script runs, because a script may remove the trigger during the call.
        auto call = [&](int32_t bits) {
            TriggerSlot& slot = triggers[static_cast<size_t>(i)];
            if (!calls || !(slot.state & bits) || !slot.object)
                return;
            // The slot may be freed by its own callback: keep what it needs.
            GGRef<Entity> object = slot.object;
            Mossy::Held callback = slot.callback;
            slot.insideCall = true;
            raiseScript(ScriptCallback::TriggerCallback, {object->table.get(), actor->table.get(),
                                                          callback.get(), Mossy::Value::makeInt(bits)});
            triggers[static_cast<size_t>(i)].insideCall = false;
        };
        if (!(actor->triggerInside & bit) && inside) {
            call(2);
            actor->triggerInside |= bit;
        } else if ((actor->triggerInside & bit) && !insideTrigger(i, actor->position, true)) {
            call(4);
            actor->triggerInside &= ~bit;
        }
    }
}

// Out-of-range ids are ignored. Moving a light also resets its intensity to 1.
void Room::setLightPosition(int32_t lightId, GGPoint p)
{
    if (lightId < 0 || lightId >= kRoomLights)
        return;
    lights[static_cast<size_t>(lightId)].position = p;
    lights[static_cast<size_t>(lightId)].intensity = 1;
}

// Builds an entity for each object entry that is not disabled. Spots get a fresh table member
// holding their use point and direction, and are never bound to code. For other objects an
// existing code table is bound and receives InitObject. A trigger without code gets an empty
// table. Any other object without code becomes an untouchable prop. A member that exists but is
// not a table logs a warning and then falls into the trigger or prop branch.
void Room::createObjects()
{
    GGArray* elements = definition ? definition->getArray("objects", nullptr) : nullptr;
    if (!elements)
        return;
    for (GGObject* element : *elements) {
        GGDictionary* source = asDictionary(element);
        if (!source || source->getBool("disable", false))
            continue;
        source->setDefines(roomDefines());
        Entity* object = Entity::objectFromDefinition(source, sheet.get());
        if (!object)
            continue;
        object->room = GGRef<Room>::retain(this);
        object->roomId = id;
        const std::string_view objectName = textOf(object->name.get());
        if (object->type == kEntitySpot) {
            object->table = newTableMember(table, objectName);
            setTableInt(object->table, "_id", object->id);
            setTableText(object->table, "_key", objectName);
            setTablePoint(object->table, "point", object->usePosition);
            setTableNumber(object->table, "x", object->usePosition.x);
            setTableNumber(object->table, "y", object->usePosition.y);
            setTableInt(object->table, "dir", object->useDirection);
        }
        sortedInsert(objects, object);
        // The objects list takes every object. Those on a parallax layer, or detached, are also
        // moved into their layer list, and non-zero layers leave the drawn list.
        if (object->layer != 0)
            attachToLayer(object, object->layer);
        if (object->type == kEntitySpot)
            continue;
        Mossy::Held found;
        const WorldMember kind = tableMember(table, objectName, &found);
        auto bind = [&](const Mossy::Held& objectTable) {
            object->table = objectTable;
            setTableInt(objectTable, "_id", object->id);
            setTableInt(objectTable, "_room_id", id);
            setTableText(objectTable, "_key", objectName);
            setTableInt(objectTable, "_type", object->type);
        };
        if (kind == WorldMember::NotTable)
            logWarning("Code for %@ is not a table.", object->name.get());
        if (kind == WorldMember::Table) {
            bind(found);
            raiseScript(ScriptCallback::InitObject, {object->table.get()});
        } else if (object->type == kEntityTrigger) {
            bind(newTableMember(table, objectName));
        } else {
            object->type = kEntityProp;
            object->touchable = false;
        }
    }
}

// Rebuilds every layer slot from scratch, reloading the background quietly into slot 5. A zsort
// from -5 to 5, except 0, picks slot zsort + 5, and entries outside that range are skipped. A
// number parallax moves the layer only in x; a missing one gives 0, 1, which keeps it fixed in x.
// The parallax is stored even when the image is then not found. A second layer on the same slot
// replaces the first with a warning. A right half is attached as for background2, but roomSize is
// not changed.
void Room::buildLayers()
{
    layerImages = {};
    loadBackground(false);
    layerParallax[5] = {1, 1};
    GGArray* layers = definition ? definition->getArray("layers", nullptr) : nullptr;
    if (!layers)
        return;
    for (GGObject* element : *layers) {
        GGDictionary* layer = asDictionary(element);
        if (!layer)
            continue;
        GGString* image = nullptr;
        GGString* rightHalf = nullptr;
        GGObject* nameValue = layer->objectFor("name");
        if (GGArray* pair = asArray(nameValue)) {
            if (pair->count() > 0)
                image = asString(pair->objectAt(0));
            if (pair->count() > 1)
                rightHalf = asString(pair->objectAt(1));
        } else {
            image = asString(nameValue);
        }
        const int32_t index = layer->getInt("zsort", 0);
        if (index == 0 || index < -5 || index > 5)
            continue;
        const size_t slot = static_cast<size_t>(index + 5);
        GGObject* parallax = layer->objectFor("parallax");
        if (isNumber(parallax))
            layerParallax[slot] = {parallax->floatValue(), 1};
        else if (parallax)
            layerParallax[slot] = layer->getPoint("parallax", GGPoint{0, 1});
        else
            layerParallax[slot] = {0, 1};
        GGImage* found = image ? findSheetImage(sheet.get(), image, GGSheetMessages::Logged) : nullptr;
        if (!found) {
            logError("Error in '%@': parallax image '%@' not found.", name.get(),
                     image ? image : stringWithText(""));
            continue;
        }
        if (layerImages[slot])
            logWarning("Parallax layer zsort (%d) overlap in '%@'", index, name.get());
        layerImages[slot] = GGRef<GGImage>::retain(found);
        layerHidden[slot] = 0;
        const float w1 = found->sourceSize().x;
        if (w1 > 2048)
            logWarning("Room %@ layer %d > 2048", name.get(), index + 5);
        if (rightHalf) {
            if (GGImage* second = findSheetImage(sheet.get(), rightHalf, GGSheetMessages::Logged)) {
                const float w2 = second->sourceSize().x;
                found->addChild(second);
                found->setPosition({-w2 / 2, 0});
                second->setPosition({w1 / 2 + w2 / 2, 0});
            }
        }
    }
}

// entering stays true until the actors are placed, which holds back trigger checks and addActor's
// drawn handling. The triggers are cleared before any script runs, so triggers added by the
// EnterRoom calls survive. Every object's costume is built before any object enters. After the
// second EnterRoom call every actor joins the drawn list. Each actor then gets an empty trigger
// mask and a check with calls, so one standing in a trigger gets its enter call before the third
// EnterRoom call.
void Room::enterRoom()
{
    GGRef<Room> keep = GGRef<Room>::retain(this);
    entering = true;
    for (TriggerSlot& slot : triggers)
        slot = TriggerSlot{};
    buildLayers();
    if (walkboxesDirty) {
        walkboxes->buildWalkGraphs();
        walkboxesDirty = false;
    }
    raiseScript(ScriptCallback::EnterRoom, {table.get(), Mossy::Value::makeInt(1)});
    const EntityList objectsNow = snapshot(objects);
    for (const GGRef<Entity>& object : objectsNow)
        object->buildRoomCostume();
    for (const GGRef<Entity>& object : objectsNow) {
        object->enterRoomEntity();
        attachToLayer(object.get(), object->layer);
    }
    raiseScript(ScriptCallback::EnterRoom, {table.get(), Mossy::Value::makeInt(2)});
    for (const GGRef<Entity>& actor : actors)
        sortedInsert(drawn, actor.get());
    entering = false;
    const EntityList actorsNow = snapshot(actors);
    for (const GGRef<Entity>& actor : actorsNow) {
        actor->enterRoomEntity();
        actor->triggerInside = 0;
        checkTriggers(actor.get(), true);
    }
    raiseScript(ScriptCallback::EnterRoom, {table.get(), Mossy::Value::makeInt(3)});
}

// Local script threads stop before any exit call. Actors stay in the actor list, while the drawn
// list is emptied. Temporary objects leave the object and layer lists and the room table, so the
// next enterRoom does not see them.
void Room::exitRoom()
{
    GGRef<Room> keep = GGRef<Room>::retain(this);
    if (WorldScripts* scripts = worldScripts())
        scripts->stopLocalThreads();
    layerImages = {};
    raiseScript(ScriptCallback::ExitRoom, {table.get(), Mossy::Value::makeInt(1)});
    const EntityList objectsNow = snapshot(objects);
    for (const GGRef<Entity>& object : objectsNow)
        object->releaseRoomCostume();
    for (const GGRef<Entity>& object : objectsNow)
        object->leaveRoomEntity();
    for (const GGRef<Entity>& actor : snapshot(actors))
        actor->leaveRoomEntity();
    raiseScript(ScriptCallback::ExitRoom, {table.get(), Mossy::Value::makeInt(2)});
    drawn.clear();
    for (const GGRef<Entity>& object : snapshot(objects)) {
        if (!object->temporary)
            continue;
        removeFromList(objects, object.get());
        for (EntityList& list : layerObjects)
            removeFromList(list, object.get());
        removeTableMember(table, textOf(object->name.get()));
    }
}

// A walkbox change made since the last frame is rebuilt first, and then every actor repaths before
// its own update.
void Room::updateRoom(float dt)
{
    GGRef<Room> keep = GGRef<Room>::retain(this);
    bool rebuilt = false;
    if (walkboxesDirty) {
        walkboxes->buildWalkGraphs();
        walkboxesDirty = false;
        rebuilt = true;
    }
    // Lights with a non-zero rate flicker: the timer counts down by dt, and when it drops below 0
    // it restarts at rate. Each channel is then set to color1 plus a random fraction of the step
    // to color2.
    for (RoomLight& light : lights) {
        if (light.rate == 0)
            continue;
        light.flickerTimer -= dt;
        if (light.flickerTimer < 0) {
            light.flickerTimer = light.rate;
            light.current.r = light.color1.r + engineRandomUnit() * (light.color2.r - light.color1.r);
            light.current.g = light.color1.g + engineRandomUnit() * (light.color2.g - light.color1.g);
            light.current.b = light.color1.b + engineRandomUnit() * (light.color2.b - light.color1.b);
        }
    }
    for (const GGRef<Entity>& object : snapshot(objects))
        object->updateEntity(dt);
    for (const GGRef<Entity>& actor : snapshot(actors)) {
        if (rebuilt)
            actor->repath();
        actor->updateEntity(dt);
    }
    // The pass repeats until it finds no arrived actor, so an arrival caused by an ActorArrived
    // script is reported in the same update. The flag is cleared before the call so that no actor
    // is reported twice.
    for (bool again = true; again;) {
        again = false;
        for (const GGRef<Entity>& actor : snapshot(actors)) {
            if (!actor->arrived)
                continue;
            actor->arrived = false;
            again = true;
            raiseScript(ScriptCallback::ActorArrived, {actor->table.get()});
        }
    }
}

// The back layers, slots 10 to 6, are drawn first, then the background, then the drawn list, then
// the front slots 4 to 0. Each layer is offset from the room centre by the camera offset times its
// parallax, so a parallax of 0 stays fixed on screen. The extra half-size translation puts a
// layer's objects and the drawn entities in room coordinates, and drawn entities that use lighting
// take litColor at their position.
void Room::drawRoom(GGPoint camera)
{
    TransformStack& stack = transformStack();
    const float w = roomSize.x, h = roomSize.y;
    auto shift = [&](size_t slot) {
        stack.translate(-(camera.x - w / 2) * layerParallax[slot].x,
                        -(camera.y - h / 2) * layerParallax[slot].y);
    };
    auto drawLayer = [&](size_t slot) {
        if (!layerImages[slot] || layerHidden[slot])
            return;
        stack.pushMatrix();
        shift(slot);
        layerImages[slot]->draw();
        stack.translate(-w / 2, -h / 2);
        for (const GGRef<Entity>& e : layerObjects[slot])
            e->drawEntity(e->color);
        stack.popMatrix();
    };
    for (size_t slot = 10; slot >= 6; --slot)
        drawLayer(slot);
    drawLayer(5);
    stack.pushMatrix();
    shift(5);
    stack.translate(-w / 2, -h / 2);
    for (const GGRef<Entity>& e : drawn)
        e->drawEntity(e->usesLighting ? litColor(e->position) : e->color);
    stack.popMatrix();
    for (int32_t slot = 4; slot >= 0; --slot)
        drawLayer(static_cast<size_t>(slot));
}

// The actor list is in descending sortKey order, as the drawn list is, so walking it backwards
// tests the actors drawn last, on top, first.
Entity* Room::actorAt(GGPoint p, Entity* excluded) const
{
    for (auto it = actors.rbegin(); it != actors.rend(); ++it) {
        Entity* e = it->get();
        if (e == excluded || !e->touchable || !e->isActor())
            continue;
        if (rectContains(e->hotspotInRoom(), p))
            return e;
    }
    return nullptr;
}

// An object on a parallax layer moves with its layer: its hotspot shifts by the camera's offset
// from the room centre times the layer parallax, over roomScale. Actors, layer 0 and out-of-range
// layers keep the plain hotspot.
GGRect Room::touchArea(const Entity& e, GGPoint camera) const
{
    const GGRect area = e.hotspotInRoom();
    if (e.isActor() || e.layer == 0 || e.layer + 5 < 0 || e.layer + 5 >= kLayerSlots)
        return area;
    // An object on a parallax layer moves with its layer, not with the room.
    const GGPoint parallax = layerParallax[static_cast<size_t>(e.layer + 5)];
    return moved(area, {(camera.x - roomSize.x / 2) * parallax.x / roomScale,
                        (camera.y - roomSize.y / 2) * parallax.y / roomScale});
}

Entity* Room::objectAt(GGPoint p, GGPoint camera) const
{
    for (const GGRef<Entity>& ref : objects) {
        Entity* e = ref.get();
        if (!e->touchable || e->hidden || e->isActor())
            continue;
        if (rectContains(touchArea(*e, camera), p))
            return e;
    }
    return nullptr;
}

// Appends the touch-area centres of touchable actors other than excluded, and of visible touchable
// objects. Empty areas, and areas given with high corners first, are skipped. out is appended to
// and not cleared.
void Room::touchTargets(GGPoint camera, const Entity* excluded, std::vector<GGPoint>& out) const
{
    const auto add = [&](const Entity& e) {
        const GGRect area = touchArea(e, camera);
        if (area.x1 > area.x0 && area.y1 > area.y0)
            out.push_back({(area.x0 + area.x1) / 2, (area.y0 + area.y1) / 2});
    };
    for (const GGRef<Entity>& e : actors)
        if (e.get() != excluded && e->touchable && e->isActor())
            add(*e);
    for (const GGRef<Entity>& e : objects)
        if (e->touchable && !e->hidden && !e->isActor())
            add(*e);
}

const std::vector<GGRef<Room>>& definedRooms() { return g_rooms.rooms; }

Room* roomNamed(const GGString* name)
{
    for (const GGRef<Room>& room : g_rooms.rooms)
        if (room->name && room->name->isEqual(name))
            return room.get();
    return nullptr;
}

// Id 0 never matches a room.
Room* findRoom(int32_t id)
{
    if (id == 0)
        return nullptr;
    for (const GGRef<Room>& room : g_rooms.rooms)
        if (room->id == id)
            return room.get();
    return nullptr;
}

Room* currentRoom() { return g_rooms.current.get(); }
void setCurrentRoom(Room* room) { g_rooms.current = GGRef<Room>::retain(room); }

// An entity's room is cleared only when it points here. An entity may appear in several of these
// lists, so clearing it more than once is harmless.
void Room::dispose()
{
    // Entities hold their room: the lists are emptied so neither keeps the
    // other alive.
    for (EntityList* list : {&objects, &actors, &drawn})
        for (const GGRef<Entity>& e : *list)
            if (e->room.get() == this)
                e->room = GGRef<Room>();
    objects.clear();
    actors.clear();
    drawn.clear();
    for (EntityList& list : layerObjects)
        list.clear();
    for (TriggerSlot& slot : triggers)
        slot = TriggerSlot{};
    layerImages = {};
}

// The current room is released first, then every defined room is disposed before the list drops
// them.
void resetRooms()
{
    g_rooms.current = GGRef<Room>();
    for (const GGRef<Room>& room : g_rooms.rooms)
        room->dispose();
    g_rooms.rooms.clear();
}
