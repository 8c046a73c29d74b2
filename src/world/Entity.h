// Everything that stands in a room: actors that walk, turn and talk, and the
// objects of a room file or made by scripts (clickable objects, props, spots
// and triggers). Positions are room coordinates, y up.
#pragma once

#include "core/GGDictionary.h"
#include "core/GGGeometry.h"
#include "core/GGGeometryObjects.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGMotor.h"
#include "render/GGRenderNode.h"
#include "script/MossyHeld.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class GGAnimatedSprite;
class Room;

enum EntityType : int32_t {
    kEntityActor = 1,
    kEntityObject = 2,
    kEntityProp = 3,
    kEntitySpot = 4,
    kEntityTrigger = 5,
};

enum Direction : int32_t {
    kDirRight = 1,
    kDirLeft = 2,
    kDirFront = 4,
    kDirBack = 8,
    kDirOpposite = 16,
};

inline constexpr int32_t kKindEntity = 17;
inline constexpr float kTurnDelay = 0.1f;

// The allowed direction nearest to the wanted one: the wanted direction when
// the mask allows it (or is 0), else the first of front, right, left, back.
int32_t facingMask(int32_t mask, int32_t direction);
// 0 is straight up, 90 to the right, whole degrees in 0..359.
int32_t angleTowards(GGPoint from, GGPoint to);
// The direction from FROM to TO by the angle's sector.
int32_t directionTowards(GGPoint from, GGPoint to);

// Where a walker at WALKER stands to face the target actor at TARGET, and
// the facing it takes there.
struct ApproachPoint {
    GGPoint point;
    int32_t facing;
};
ApproachPoint approachPoint(GGPoint target, GGPoint walker);

// Ids are shared by actors, objects and rooms; the counter wraps.
int32_t nextWorldId();

// How an entity takes a new facing: at once (and stands still) or a step at
// a time as actors turn.
enum class FaceMode : int32_t { AtOnce = 1, Turning = 2 };
void setNextWorldId(int32_t id);

class Entity final : public GGObject {
  public:
    // An actor: costume "%@.json" of COSTUME through the costume cache, or
    // none. Null (autoreleased otherwise) when the costume cannot be loaded.
    static Entity* createActorEntity(GGString* name, GGString* costume);
    // An object from a room-file element, with the room's sheet by default.
    static Entity* objectFromDefinition(GGDictionary* definition, GGString* roomSheet);
    // A temporary object showing one image; null when the image is missing.
    static Entity* createObjectEntity(GGString* sheet, GGString* image);

    ~Entity() override;
    const char* className() const override { return "Entity"; }

    bool isActor() const { return type == kEntityActor; }
    bool isObjectType() const { return type >= kEntityObject; }

    // Placement.
    void setPositionEntity(GGPoint p);
    void placeAt(GGPoint p, int32_t direction);
    // Facing and turning.
    int32_t resolveDirection(int32_t direction) const;
    void faceDirection(int32_t direction, FaceMode mode);
    void faceTowards(GGPoint p, FaceMode mode);
    void lockFacing(int32_t mask);
    void turnStep();
    // Walking; 0, -1 outside a room, -3 when the scripts refused.
    int32_t walkTo(GGPoint goal, int32_t finalFacing);
    void headFor(GGPoint waypoint, int32_t finalFacing);
    void walkStep(float dt);
    void stopWalking();
    void setFastWalk(bool on);
    // Re-paths a walk when the room's walk graph was rebuilt.
    void repath();

    // Animations and states.
    GGString* resolveAnimationName(GGString* base);
    bool playEntityAnimation(GGString* base, bool loop, bool warn);
    int32_t setStateEntity(GGString* name, bool animate, bool loop, bool warn);
    // The costume as an animated sprite, or null.
    GGAnimatedSprite* animated() const;
    // Puts on an actor's costume (loaded from COSTUMEFILE) and plays the
    // walk or stand animation the actor is in.
    void wearCostume(GGAnimatedSprite* sprite, GGString* costumeFile);

    // Speech. Only an actor in the room on screen says a new line (from a
    // script or a dialog): its lines would be shown over a room it is not in.
    bool speaksInCurrentRoom() const;
    void sayText(GGString* text);
    void startLine(GGString* text);
    void lineEnded();
    void stopTalking();
    void lipSync(float dt);
    void showMouth(int32_t n);

    // Tweens; a time of 0 or less sets the value at once.
    void offsetTo(GGPoint value, float time, int32_t curve);
    void alphaTo(float value, float time, int32_t curve);
    void scaleTo(float value, float time, int32_t curve);

    void updateEntity(float dt);
    void drawEntity(const GGColor& tint);

    GGRect hotspotInRoom() const;
    GGPoint usePositionInRoom() const;
    GGPoint usePosition2InRoom() const;
    GGPoint distancePosition() const;

    void enterRoomEntity();
    void leaveRoomEntity();
    void buildRoomCostume();
    void releaseRoomCostume();

    // Fields, in the engine's order.
    Mossy::Held table;
    int32_t id = 0;
    int32_t roomId = 0;
    int32_t type = kEntityObject;
    bool temporary = false;
    GGRef<Room> room;
    GGRef<GGString> name;
    GGRef<GGDictionary> definition;
    GGRef<GGString> lastAnimation;
    GGRef<GGDictionary> animationRemap;
    GGRef<GGRenderNode> costume;
    GGRef<GGString> sheet;
    GGPoint position;
    GGPoint costumeOffset;
    GGPoint offset;
    GGPoint cameraOffset;
    int32_t sortKey = 0;
    int32_t costumeLayerFlags = 15;
    GGColor color{1, 1, 1, 1};
    int32_t facing = kDirFront;
    int32_t turnTarget = 0;
    int32_t facingMaskBits = 0;
    float turnTimer = 0;
    bool mirrored = false;
    float scaleX = 1;
    float scaleY = 1;
    GGPoint usePosition;
    GGPoint usePosition2;
    int32_t useDirection = 0;
    int32_t useDirection2 = 0;
    GGRect hotspot;
    int32_t layer = 0;
    bool hidden = false;
    bool touchable = false;
    bool usesLighting = false;
    std::array<GGRef<GGMotor>, 4> tweens;
    GGRef<GGString> costumeFile;
    GGRef<GGString> costumeSubSheet;
    std::vector<GGRef<GGString>> speechQueue;
    float mouthTimer = 0;
    int32_t talking = 0;
    int32_t mouth = 1;
    GGPoint walkSpeed{30, 15};
    GGPoint velocity;
    GGPoint waypoint;
    GGPoint walkGoal;
    int32_t finalFacing = 0;
    bool walking = false;
    std::vector<GGPoint> path;
    GGRef<GGLineObject> pathLine;
    bool fastWalk = false;
    bool arrived = false;
    int32_t walkboxSet = 1;
    float fastWalkTimer = 0;
    uint64_t triggerInside = 0;
    bool hasAnimations = false;
    // The state the object natives set, and how deep state changes nest.
    int32_t state = 0;
    int32_t stateChangeDepth = 0;
    float alpha = 1;

  private:
    Entity();
    bool m_stoppingTalk = false;
    // The node and colour last given to the costume by drawEntity; the node
    // is held so that a new costume can never reuse its address.
    GGRef<GGRenderNode> m_tintedNode;
    GGColor m_tint;
};

// The process-wide map of entities by id (retained).
const std::map<int32_t, GGRef<Entity>>& entitiesById();
Entity* entityWithId(int32_t id);
// The entity a script's id names: the map, then the current room's
// objects (which are not in the map). Null for 0 or an unknown id.
Entity* findEntity(int32_t id);
// The costume sprite an actor wears. The costume cache keeps one sprite per
// file, and a sprite keeps one animation, one set of hidden layers, one tint
// and one owner for its frame triggers: two actors sharing it would walk,
// talk and blink as one. So the cached sprite goes to the first actor that
// asks while no other entity wears it (WEARER, null for a new actor), and
// every other actor gets its own copy loaded from the same file. Null when
// the file cannot be loaded.
GGAnimatedSprite* costumeForActor(GGString* costume, const Entity* wearer);
// An animated sprite raised TRIGGER on a frame: the entity that wears it
// raises "_triggerSound". Installed as the render layer's trigger handler.
void raiseFrameTrigger(int32_t ownerId, GGString* trigger);
// False, after "Actor/Object %d already defined.", when the id is taken.
bool registerEntity(Entity* entity);
void unregisterEntity(int32_t id);
void resetEntities();
