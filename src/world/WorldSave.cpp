// Rooms and entities to and from the dictionary a saved game keeps. Values
// are read back leniently (a missing field keeps what the running game has),
// so a save outlives a game update that adds fields or rooms.
#include "world/WorldSave.h"

#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGNumber.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGAnimation.h"
#include "world/Entity.h"
#include "world/Room.h"
#include "world/ScriptTables.h"

#include <algorithm>
#include <string>

namespace {

GGString* text(std::string_view value)
{
    return stringWithBytes(value.data(), static_cast<int32_t>(value.size()));
}

// Appends NAME only when a list was given and does not already hold it, so a restore report names
// each missing thing once, in the order first met. A null list means the caller asked for no
// report, and the name is dropped.
void noteOnce(std::vector<std::string>* list, std::string name)
{
    if (list && std::find(list->begin(), list->end(), name) == list->end())
        list->push_back(std::move(name));
}

// Lists every actor from entitiesById, then every non-temporary object of each defined room, in
// room order. saveWorld, entityForKey, WorldBindings and restoreWorld all walk this list, so they
// agree on which entities a save covers. Entities that are not actors are reached only through a
// room's objects.
std::vector<Entity*> savedEntities()
{
    std::vector<Entity*> out;
    for (const auto& [id, entity] : entitiesById()) {
        if (entity->isActor())
            out.push_back(entity.get());
    }
    for (const GGRef<Room>& room : definedRooms()) {
        for (const GGRef<Entity>& object : room->objects) {
            if (!object->temporary)
                out.push_back(object.get());
        }
    }
    return out;
}

// Writes one entity under its binding key. "room", "costume", "animation", "hiddenLayers" and
// "remap" are written only when present, so on restore they keep the running value, except
// "remap", whose absence clears it.
GGDictionary* saveEntity(const Entity& entity)
{
    GGDictionary* record = dictionary();
    record->setObject("key", text(entityBindingKey(entity)));
    if (entity.room)
        record->setObject("room", entity.room->name.get());
    // A walk ends at its goal: the save never holds half a path.
    record->setPoint("at", entity.walking ? entity.walkGoal : entity.position);
    // While walking with a non-zero finalFacing, the facing the walk would end on is saved. A walk
    // with finalFacing 0 saves the current facing.
    record->setInt("facing", entity.walking && entity.finalFacing != 0 ? entity.finalFacing : entity.facing);
    if (entity.costumeFile)
        record->setObject("costume", entity.costumeFile.get());
    if (const GGAnimatedSprite* sprite = entity.animated()) {
        if (const GGAnimation* animation = sprite->currentAnimation(); animation && animation->name())
            record->setObject("animation", animation->name());
        if (const GGDictionary* hidden = sprite->hiddenLayers()) {
            GGArray* names = array();
            for (const auto& entry : *hidden) {
                // An entry whose value is not a number, or is a non-zero number, counts as hidden.
                // For {hat: 1, coat: 0, scarf: "x"} the array saved is [hat, scarf].
                if (!asNumber(entry.value.get()) || asNumber(entry.value.get())->intValue() != 0)
                    names->append(entry.key.get());
            }
            record->setObject("hiddenLayers", names);
        }
    }
    record->setInt("state", entity.state);
    record->setInt("hidden", entity.hidden ? 1 : 0);
    record->setInt("touchable", entity.touchable ? 1 : 0);
    record->setInt("lighting", entity.usesLighting ? 1 : 0);
    record->setObject("color", savedColor(entity.color));
    record->setFloat("alpha", entity.alpha);
    record->setPoint("scale", {entity.scaleX, entity.scaleY});
    record->setPoint("offset", entity.offset);
    record->setPoint("cameraOffset", entity.cameraOffset);
    record->setPoint("usePos", entity.usePosition);
    record->setInt("useDir", entity.useDirection);
    record->setPoint("usePos2", entity.usePosition2);
    record->setInt("useDir2", entity.useDirection2);
    record->setPoint("walkSpeed", entity.walkSpeed);
    record->setInt("facingMask", entity.facingMaskBits);
    record->setInt("walkboxSet", entity.walkboxSet);
    record->setInt("layer", entity.layer);
    if (entity.animationRemap)
        record->setObject("remap", entity.animationRemap.get());
    return record;
}

// Saves a room's per-slot layer flags, the names of its hidden walkboxes, its ambient colour and
// each light's enabled flag and position. restoreRoom reads the lights back by index, so their
// order matters.
GGDictionary* saveRoom(const Room& room)
{
    GGDictionary* record = dictionary();
    record->setObject("name", room.name.get());
    GGArray* layers = array();
    for (uint8_t hidden : room.layerHidden)
        layers->append(numberWithInt(hidden));
    record->setObject("layersHidden", layers);
    GGArray* walkboxes = array();
    if (room.walkboxes) {
        for (const GGRef<WalkBox>& box : room.walkboxes->walkboxes()) {
            // A hidden box without a name is left out, since restoreRoom can match boxes only by
            // name.
            if (box->hidden() && box->name())
                walkboxes->append(box->name());
        }
    }
    record->setObject("walkboxesHidden", walkboxes);
    record->setObject("ambient", savedColor(room.ambientLight));
    GGArray* lights = array();
    for (const RoomLight& light : room.lights) {
        GGDictionary* entry = dictionary();
        entry->setInt("enabled", light.enabled ? 1 : 0);
        entry->setPoint("at", light.position);
        lights->append(entry);
    }
    record->setObject("lights", lights);
    return record;
}

void restoreRoom(Room& room, const GGDictionary& record)
{
    if (const GGArray* layers = record.getArray("layersHidden", nullptr)) {
        // Only the first kLayerSlots entries are read, and slots past a short array keep their
        // state. A non-number entry reads as shown (0).
        for (int32_t i = 0; i < std::min<int32_t>(layers->count(), kLayerSlots); ++i) {
            const GGNumber* number = asNumber(layers->objectAt(i));
            room.layerHidden[static_cast<size_t>(i)] = number && number->intValue() != 0 ? 1 : 0;
        }
    }
    if (room.walkboxes) {
        const GGArray* hidden = record.getArray("walkboxesHidden", nullptr);
        // Every walkbox is decided here: a box named in the list is hidden, any other is shown. So
        // a record without "walkboxesHidden" shows them all instead of keeping the running state.
        // Only boxes whose state changes go through setWalkboxHidden.
        for (const GGRef<WalkBox>& box : room.walkboxes->walkboxes()) {
            bool shouldHide = false;
            for (int32_t i = 0; hidden && i < hidden->count(); ++i) {
                const GGString* name = asString(hidden->objectAt(i));
                shouldHide = shouldHide || (name && box->name() && name->isEqual(box->name()));
            }
            if (box->hidden() != shouldHide)
                room.setWalkboxHidden(box->name(), shouldHide);
        }
    }
    room.ambientLight = readSavedColor(&record, "ambient", room.ambientLight);
    if (const GGArray* lights = record.getArray("lights", nullptr)) {
        // Lights are matched by index up to kRoomLights. Entries that are not dictionaries are
        // skipped, and a missing field keeps the light's current value.
        for (int32_t i = 0; i < std::min<int32_t>(lights->count(), kRoomLights); ++i) {
            const GGDictionary* entry = asDictionary(lights->objectAt(i));
            if (!entry)
                continue;
            RoomLight& light = room.lights[static_cast<size_t>(i)];
            light.enabled = entry->getInt("enabled", light.enabled ? 1 : 0) != 0;
            light.position = entry->getPoint("at", light.position);
        }
    }
}

// The actor's costume, its room and its place; looks that only a drawn
// costume keeps come later (restoreLooks).
void restoreEntity(Entity& entity, const GGDictionary& record, WorldRestoreReport* report)
{
    if (entity.isActor()) {
        // Ending the line and the walk first means no half path or spoken line survives into the
        // restored position.
        entity.stopTalking();
        entity.stopWalking();
        GGString* costume = record.getString("costume", nullptr);
        // The costume is changed only when the saved file differs from the one worn. If
        // costumeForActor gives null, the old costume stays and the name goes into the report.
        if (costume && (!entity.costumeFile || !entity.costumeFile->isEqual(costume))) {
            if (GGAnimatedSprite* sprite = costumeForActor(costume, &entity))
                entity.wearCostume(sprite, costume);
            else if (report)
                noteOnce(&report->missingCostumes, std::string(costume->view()));
        }
        const GGString* roomName = record.getString("room", nullptr);
        Room* target = roomName ? roomNamed(roomName) : nullptr;
        if (roomName && !target && report)
            noteOnce(&report->missingRooms, std::string(roomName->view()));
        // A null target, whether no room was saved or the named room is missing, takes the actor
        // out of its room and puts it in none. The retained reference keeps the entity alive
        // across removeActor, whatever reference that releases.
        if (target != entity.room.get()) {
            GGRef<Entity> keep = GGRef<Entity>::retain(&entity);
            if (entity.room)
                entity.room->removeActor(&entity);
            if (target)
                target->addActor(&entity);
        }
    }
    entity.facingMaskBits = record.getInt("facingMask", entity.facingMaskBits);
    entity.walkboxSet = record.getInt("walkboxSet", entity.walkboxSet);
    entity.walkSpeed = record.getPoint("walkSpeed", entity.walkSpeed);
    entity.setPositionEntity(record.getPoint("at", entity.position));
    entity.facing = record.getInt("facing", entity.facing);
    // Cleared so no turn begun before the restore carries on past the saved facing.
    entity.turnTarget = 0;
    // The stand animation is chosen by facing: play it again for the saved one.
    if (entity.isActor())
        entity.playEntityAnimation(stringWithText("stand"), false, false);
    entity.state = record.getInt("state", entity.state);
    entity.hidden = record.getInt("hidden", entity.hidden ? 1 : 0) != 0;
    entity.touchable = record.getInt("touchable", entity.touchable ? 1 : 0) != 0;
    entity.usesLighting = record.getInt("lighting", entity.usesLighting ? 1 : 0) != 0;
    entity.color = readSavedColor(&record, "color", entity.color);
    // Every running tween is dropped before offsetTo and alphaTo set the saved values with a
    // duration of 0, so no earlier tween moves them afterwards.
    for (GGRef<GGMotor>& tween : entity.tweens)
        tween = nullptr;
    entity.offsetTo(record.getPoint("offset", entity.offset), 0, 1);
    entity.alphaTo(record.getFloat("alpha", entity.alpha), 0, 1);
    // Scale is stored as a point: x holds scaleX and y holds scaleY.
    const GGPoint scale = record.getPoint("scale", {entity.scaleX, entity.scaleY});
    entity.scaleX = scale.x;
    entity.scaleY = scale.y;
    entity.cameraOffset = record.getPoint("cameraOffset", entity.cameraOffset);
    entity.usePosition = record.getPoint("usePos", entity.usePosition);
    entity.useDirection = record.getInt("useDir", entity.useDirection);
    entity.usePosition2 = record.getPoint("usePos2", entity.usePosition2);
    entity.useDirection2 = record.getInt("useDir2", entity.useDirection2);
    entity.layer = record.getInt("layer", entity.layer);
    // Replaced outright, so a record without "remap" leaves the entity with none.
    GGDictionary* remap = record.getDictionary("remap", nullptr);
    entity.animationRemap = GGRef<GGDictionary>::retain(remap);
}

// The engine's own fields of the entity's table: the saved table came from
// a run whose ids may differ.
void publishIds(const Entity& entity)
{
    // Every entity gets "_id", but only non-actors get "_room_id".
    setTableInt(entity.table, "_id", entity.id);
    if (!entity.isActor())
        setTableInt(entity.table, "_room_id", entity.roomId);
}

} // namespace

// Stored as four floats in r, g, b, a order, the order readSavedColor expects.
GGArray* savedColor(const GGColor& color)
{
    GGArray* out = array();
    for (float part : {color.r, color.g, color.b, color.a})
        out->append(numberWithFloat(part));
    return out;
}

// RECORD is dereferenced, so it must not be null. Anything but exactly four entries gives
// FALLBACK, and a non-number entry reads as 0: [1, "x", 0.5, 1] gives (1, 0, 0.5, 1).
GGColor readSavedColor(const GGDictionary* record, const char* key, GGColor fallback)
{
    const GGArray* parts = record->getArray(key, nullptr);
    if (!parts || parts->count() != 4)
        return fallback;
    float values[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        const GGNumber* number = asNumber(parts->objectAt(i));
        values[i] = number ? number->floatValue() : 0;
    }
    return {values[0], values[1], values[2], values[3]};
}

// Rebuilds the savedEntities list on every call and returns the first entity whose key matches. If
// two entities share a key, the one earlier in that list is always the one found.
Entity* entityForKey(std::string_view key)
{
    for (Entity* entity : savedEntities()) {
        if (entityBindingKey(*entity) == key)
            return entity;
    }
    return nullptr;
}

std::string roomBindingKey(const Room& room) { return "room:" + std::string(textOf(room.name.get())); }

// The "actor:" and "object:" prefixes keep actor and object keys apart. An object with no room
// gets an empty room part, as in "object:/door".
std::string entityBindingKey(const Entity& entity)
{
    if (entity.isActor())
        return "actor:" + std::string(textOf(entity.name.get()));
    const std::string roomName(entity.room ? textOf(entity.room->name.get()) : std::string_view());
    return "object:" + roomName + "/" + std::string(textOf(entity.name.get()));
}

WorldBindings::WorldBindings()
{
    // Values that are not tables are skipped, and a table already bound keeps its first key. Rooms
    // are bound before entities. m_tables.emplace leaves an existing key's table in place.
    auto bind = [this](const Mossy::Held& table, std::string key) {
        if (table->kind != Mossy::kTable || m_keys.contains(table->table))
            return;
        m_tables.emplace(key, table->table);
        m_keys.emplace(table->table, std::move(key));
    };
    for (const GGRef<Room>& room : definedRooms())
        bind(room->table, roomBindingKey(*room));
    for (Entity* entity : savedEntities())
        bind(entity->table, entityBindingKey(*entity));
}

std::string WorldBindings::bindingOf(const Mossy::Table* table) const
{
    const auto found = m_keys.find(table);
    // A table that was never bound gives an empty string.
    return found == m_keys.end() ? std::string() : found->second;
}

Mossy::Table* WorldBindings::tableFor(std::string_view key) const
{
    const auto found = m_tables.find(key);
    return found == m_tables.end() ? nullptr : found->second;
}

// "current" is written only when a room is current. Rooms are saved before entities, the same
// order restoreWorld reads them.
GGDictionary* saveWorld()
{
    GGDictionary* world = dictionary();
    if (Room* room = currentRoom())
        world->setObject("current", room->name.get());
    GGArray* rooms = array();
    for (const GGRef<Room>& room : definedRooms())
        rooms->append(saveRoom(*room));
    world->setObject("rooms", rooms);
    GGArray* entities = array();
    for (Entity* entity : savedEntities())
        entities->append(saveEntity(*entity));
    world->setObject("entities", entities);
    return world;
}

std::string currentRoomName()
{
    const Room* room = currentRoom();
    return room ? std::string(textOf(room->name.get())) : std::string();
}

Room* restoreWorld(const GGDictionary* world, WorldRestoreReport* report)
{
    // Rooms are restored before entities, so actors move into rooms whose walkboxes and lights are
    // already back. Records without a name are skipped without a note.
    if (const GGArray* rooms = world->getArray("rooms", nullptr)) {
        for (GGObject* element : *rooms) {
            const GGDictionary* record = asDictionary(element);
            const GGString* name = record ? record->getString("name", nullptr) : nullptr;
            if (!name)
                continue;
            if (Room* room = roomNamed(name))
                restoreRoom(*room, *record);
            else if (report)
                noteOnce(&report->missingRooms, std::string(name->view()));
        }
    }
    if (const GGArray* entities = world->getArray("entities", nullptr)) {
        for (GGObject* element : *entities) {
            const GGDictionary* record = asDictionary(element);
            const GGString* key = record ? record->getString("key", nullptr) : nullptr;
            if (!key)
                continue;
            // The retained reference keeps the entity alive through restoreEntity, which may take
            // it out of its room.
            GGRef<Entity> entity = GGRef<Entity>::retain(entityForKey(key->view()));
            if (!entity) {
                if (report)
                    noteOnce(&report->missingEntities, std::string(key->view()));
                continue;
            }
            restoreEntity(*entity, *record, report);
        }
    }
    // Ids are written again for every saved entity and room, including those the save did not
    // mention, since each run gives out new ids.
    for (Entity* entity : savedEntities())
        publishIds(*entity);
    for (const GGRef<Room>& room : definedRooms())
        setTableInt(room->table, "_id", room->id);
    // A saved current room the game no longer has is noted, and null is returned, the same as when
    // no current room was saved.
    const GGString* current = world->getString("current", nullptr);
    Room* room = current ? roomNamed(current) : nullptr;
    if (current && !room && report)
        noteOnce(&report->missingRooms, std::string(current->view()));
    return room;
}

// Only entities that have an animated sprite are touched. Layers named in "hiddenLayers" are
// hidden, and none is shown here. Objects go back into their saved animation, looping as the
// sprite says that animation does. Actors are skipped there, since restoreEntity already played
// their stand animation.
void restoreLooks(const GGDictionary* world)
{
    const GGArray* entities = world->getArray("entities", nullptr);
    for (int32_t i = 0; entities && i < entities->count(); ++i) {
        const GGDictionary* record = asDictionary(entities->objectAt(i));
        const GGString* key = record ? record->getString("key", nullptr) : nullptr;
        Entity* entity = key ? entityForKey(key->view()) : nullptr;
        GGAnimatedSprite* sprite = entity ? entity->animated() : nullptr;
        if (!sprite)
            continue;
        if (const GGArray* hidden = record->getArray("hiddenLayers", nullptr)) {
            for (GGObject* name : *hidden) {
                if (GGString* layer = asString(name))
                    sprite->setLayerVisible(layer, false, true);
            }
        }
        GGString* animation = record->getString("animation", nullptr);
        if (!animation || entity->isActor())
            continue;
        entity->setStateEntity(animation, false, sprite->loops(animation->view()), false);
    }
}
