// One location of the game: its background and parallax layers, the objects
// of its room file, the actors in it, its walk areas, scaling zones, lights
// and triggers. Defined once from NAME.derov, then entered, updated, drawn
// and left by the game scene.
#pragma once

#include "core/GGDictionary.h"
#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGImage.h"
#include "script/MossyHeld.h"
#include "world/Entity.h"
#include "world/WalkBoxes.h"

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int32_t kLayerSlots = 11;
inline constexpr int32_t kTriggerSlots = 64;
inline constexpr int32_t kRoomLights = 16;
inline constexpr int32_t kMaxScalingZones = 10;
inline constexpr int32_t kDetachedLayer = -999;

struct TriggerSlot {
    int32_t objectId = 0;
    int32_t state = 0;
    bool insideCall = false;
    GGRect rect;
    Mossy::Held callback;
    GGRef<Entity> object;
};

struct RoomLight {
    bool enabled = false;
    GGPoint position;
    GGColor current{0, 0, 0, 1};
    GGColor color1{0, 0, 0, 1};
    GGColor color2{0, 0, 0, 1};
    float innerRadius = 0;
    float outerRadius = 0;
    float rate = 0;
    float flickerTimer = 0;
    float intensity = 1;
    GGRect clipping;
};

struct ScalingZone {
    GGRect rect;
    std::vector<float> table;
};

// The names a room file may use for integers.
GGDictionary* roomDefines();

using EntityList = std::vector<GGRef<Entity>>;

// Removes the entity, then inserts it before the first entity with a smaller
// sort key (larger keys first; equal keys keep the order they came in).
void sortedInsert(EntityList& list, Entity* entity);
void removeFromList(EntityList& list, Entity* entity);

class Room final : public GGObject {
  public:
    ~Room() override;
    const char* className() const override { return "Room"; }

    // Logged and null on every failure the definition can meet.
    static Room* defineRoom(GGString* name);

    // Builds the objects of the room file; needs the room's script table.
    void createObjects();

    void enterRoom();
    void exitRoom();
    void updateRoom(float dt);
    void drawRoom(GGPoint camera);

    float scaleAt(GGPoint p) const;
    GGColor litColor(GGPoint p) const;
    Entity* actorAt(GGPoint p, Entity* excluded) const;
    Entity* objectAt(GGPoint p, GGPoint camera) const;
    // The room point at the middle of every actor (but EXCLUDED) and object
    // that actorAt or objectAt could find with this camera.
    void touchTargets(GGPoint camera, const Entity* excluded, std::vector<GGPoint>& out) const;

    void attachToLayer(Entity* entity, int32_t index);
    // Puts the actor in this room (out of the one it was in); an actor
    // joining the current room is drawn at once and raises "_enterActor".
    void addActor(Entity* entity);
    // Hides or shows the walkboxes of that name: the number changed. The
    // walk graphs are rebuilt at the next update, which gives walking actors
    // new paths.
    int32_t setWalkboxHidden(const GGString* name, bool hidden);
    void removeActor(Entity* entity);
    // Keeps the entity's place in the drawn list after its sort key changed.
    void resortDrawn(Entity* entity);

    int32_t addTrigger(Entity* object, const Mossy::Held& callback);
    void enableTrigger(int32_t id, int32_t flag);
    int32_t removeTrigger(int32_t id);
    bool insideTrigger(int32_t slot, GGPoint p, bool ignoreInsideCall) const;
    void checkTriggers(Entity* actor, bool calls);

    // The entity's hotspot in room points, shifted with its parallax layer.
    GGRect touchArea(const Entity& e, GGPoint camera) const;

    // Empties every list and slot and lets go of the entities' links back.
    void dispose();

    void setLightPosition(int32_t id, GGPoint p);
    void setAmbientLight(const GGColor& color) { ambientLight = color; }

    // Fills the zones from a "scaling" array; public for the tool and tests.
    void buildScalingZones(GGArray* scaling);

    // Fields, in the engine's order.
    Mossy::Held table;
    int32_t id = 0;
    GGRef<GGString> name;
    GGRef<GGString> sheet;
    GGRef<GGString> background;
    GGRef<GGString> background2;
    GGRef<GGDictionary> definition;
    std::array<GGRef<GGImage>, kLayerSlots> layerImages;
    std::array<uint8_t, kLayerSlots> layerHidden{};
    std::array<GGPoint, kLayerSlots> layerParallax{};
    std::array<EntityList, kLayerSlots> layerObjects;
    GGPoint roomSize;
    GGRect roomBounds;
    float cameraMinX = 0;
    float cameraMinY = 0;
    float cameraMaxX = 0;
    float cameraMaxY = 0;
    float roomScale = 1;
    EntityList objects;
    EntityList actors;
    EntityList drawn;
    GGRef<WalkBoxes> walkboxes;
    bool walkboxesDirty = false;
    std::array<TriggerSlot, kTriggerSlots> triggers;
    std::vector<ScalingZone> scalingZones;
    GGColor ambientLight{1, 1, 1, 1};
    std::array<RoomLight, kRoomLights> lights;

    bool entering = false;
    bool triggersSuspended = false;

  private:
    Room();
    // Steps shared by defining and entering: the background images and the
    // room size. False when the background cannot be found.
    bool loadBackground(bool report);
    void buildLayers();
    bool zoneRectFromTrigger(GGString* triggerName, GGRect* out) const;
};

// Game-screen size for the camera limits when no scene services are installed.
inline constexpr GGPoint kDefaultScreenSize{1280, 720};

// Camera limits from the bounds, screen size and room scale; exposed so the
// truncations can be tested as a table.
struct CameraLimits {
    float minX, minY, maxX, maxY;
};
CameraLimits cameraLimits(GGRect bounds, GGPoint screen, float scale);

// The rooms defined so far, in definition order, and the current room.
const std::vector<GGRef<Room>>& definedRooms();
Room* roomNamed(const GGString* name);
// The defined room with that id; null for 0 or an unknown id.
Room* findRoom(int32_t id);
Room* currentRoom();
void setCurrentRoom(Room* room);
void resetRooms();
