// Entities: creation, placement and scaling, facing and turning, walking on
// paths, animation names, states, speech with mouths, tweens and drawing.
#include "world/Entity.h"

#include "core/GGArray.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGRandom.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGAnimationLoader.h"
#include "render/GGImage.h"
#include "render/GGSpriteSheet.h"
#include "render/TransformStack.h"
#include "script/MossyHeap.h"
#include "script/MossyVM.h"
#include "world/Room.h"
#include "world/ScriptTables.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The registry holds a reference to each entity, so a registered entity lives until it is
// unregistered or reset.
struct EntityState {
    int32_t nextId = 1;
    std::map<int32_t, GGRef<Entity>> byId;
};
EntityState g_entities;

// Each tweened property has one slot, so a new tween on a property replaces the running one.
enum TweenSlot { kTweenOffset = 0, kTweenAlpha = 1, kTweenScale = 2 };

} // namespace

// Ids count up from 1. After INT32_MAX the counter wraps to INT32_MIN instead of overflowing.
int32_t nextWorldId()
{
    const int32_t id = g_entities.nextId;
    g_entities.nextId = id == INT32_MAX ? INT32_MIN : id + 1;
    return id;
}

void setNextWorldId(int32_t id) { g_entities.nextId = id; }

const std::map<int32_t, GGRef<Entity>>& entitiesById() { return g_entities.byId; }

Entity* entityWithId(int32_t id)
{
    auto it = g_entities.byId.find(id);
    return it == g_entities.byId.end() ? nullptr : it->second.get();
}

// An id of 0 means none. The registry is searched first, then the current room's objects.
Entity* findEntity(int32_t id)
{
    if (id == 0)
        return nullptr;
    if (Entity* entity = entityWithId(id))
        return entity;
    if (Room* room = currentRoom()) {
        for (const GGRef<Entity>& object : room->objects)
            if (object->id == id)
                return object.get();
    }
    return nullptr;
}

// A cached costume is shared. If another registered entity already wears it, a fresh copy is
// loaded from the costume's JSON file, so two wearers never drive one sprite. The wearer itself is
// skipped, so re-wearing its own costume keeps it. The result is null when the costume is not
// cached.
GGAnimatedSprite* costumeForActor(GGString* costume, const Entity* wearer)
{
    GGAnimatedSprite* cached = costumeNamed(costume);
    if (!cached)
        return nullptr;
    for (const auto& [id, entity] : g_entities.byId) {
        if (entity.get() != wearer && entity->costume.get() == cached)
            return loadCostumeFile(stringWithFormat("%@.json", costume)->text(), nullptr, kCostumeFps);
    }
    return cached;
}

// An owner id of 0, or one that names nobody, raises nothing.
void raiseFrameTrigger(int32_t ownerId, GGString* trigger)
{
    if (Entity* owner = findEntity(ownerId))
        raiseScript(ScriptCallback::TriggerSound, {owner->table.get(), Mossy::stringValue(textOf(trigger))});
}

// A duplicate id is refused with an error, and the first entity keeps it.
bool registerEntity(Entity* entity)
{
    if (g_entities.byId.count(entity->id)) {
        logError("Actor/Object %d already defined.", entity->id);
        return false;
    }
    g_entities.byId.emplace(entity->id, GGRef<Entity>::retain(entity));
    return true;
}

void unregisterEntity(int32_t id) { g_entities.byId.erase(id); }

// Each entity's room is cleared first, because rooms hold their objects and objects hold their
// room; a held loop would keep both alive. Ids start at 1 again.
void resetEntities()
{
    for (auto& [id, e] : g_entities.byId)
        e->room = GGRef<Room>();
    g_entities.byId.clear();
    g_entities.nextId = 1;
}

// A mask of 0 allows every direction, and an allowed direction is kept, with 0 becoming front.
// Otherwise the first allowed one in the order front, right, left, back is used: for a mask of
// right|left, front becomes right. A mask with none of these bits returns the direction unchanged.
int32_t facingMask(int32_t mask, int32_t direction)
{
    if (mask == 0 || (direction & mask))
        return direction == 0 ? kDirFront : direction;
    for (const int32_t d : {kDirFront, kDirRight, kDirLeft, kDirBack})
        if (mask & d)
            return d;
    return direction == 0 ? kDirFront : direction;
}

// atan2 is given dx before dy, so 0° lies along +y and 90° along +x. A target straight along +x
// gives 90. The degrees are truncated to a whole number in 0–359.
int32_t angleTowards(GGPoint from, GGPoint to)
{
    double a = std::atan2(to.x - from.x, to.y - from.y) * 180.0 / M_PI;
    if (a < 0)
        a += 360;
    return static_cast<int32_t>(a);
}

// 45–135 is right, 136–225 front, 226–315 left and the rest back, so a target along +y is back.
int32_t directionTowards(GGPoint from, GGPoint to)
{
    const int32_t a = angleTowards(from, to);
    if (a >= 45 && a <= 135)
        return kDirRight;
    if (a >= 136 && a <= 225)
        return kDirFront;
    if (a >= 226 && a <= 315)
        return kDirLeft;
    return kDirBack;
}

// Within 1 unit the walker stays where it is, with direction 0. Otherwise the walker's side of the
// target picks the spot and a facing toward the target. A walker at target + (100, 0) gives angle
// 90, so it stands 50 to the right, facing left. Front and back spots are 15 away.
ApproachPoint approachPoint(GGPoint target, GGPoint walker)
{
    if (std::hypot(walker.x - target.x, walker.y - target.y) <= 1)
        return {walker, 0};
    const int32_t a = angleTowards(target, walker);
    if (a >= 45 && a <= 135)
        return {{target.x + 50, target.y}, kDirLeft};
    if (a > 135 && a <= 225)
        return {{target.x, target.y - 15}, kDirBack};
    if (a >= 226 && a <= 315)
        return {{target.x - 50, target.y}, kDirRight};
    return {{target.x, target.y + 15}, kDirFront};
}

Entity::Entity() : GGObject(kKindEntity) {}

Entity::~Entity()
{
    // A cached costume outlives its wearer; its triggers then name nobody.
    if (GGAnimatedSprite* sprite = animated(); sprite && sprite->ownerId() == id)
        sprite->setOwnerId(0);
}

// The costume is looked up before an id is taken, so a failed lookup uses no id. The extra retain
// balances the autorelease: after the local reference drops at return, the pointer stays valid
// until the pool drains, and the registry keeps the entity afterward.
Entity* Entity::createActorEntity(GGString* actorName, GGString* costumeName)
{
    GGRef<Entity> e = GGRef<Entity>::adopt(new Entity);
    e->type = kEntityActor;
    e->name = GGRef<GGString>::retain(actorName);
    e->costumeOffset = {0, 45};
    e->hotspot = {-18, 0, 18, 72};
    e->touchable = true;
    e->usesLighting = true;
    GGAnimatedSprite* sprite = costumeName ? costumeForActor(costumeName, nullptr) : nullptr;
    if (costumeName && !sprite)
        return nullptr;
    e->facing = kDirFront;
    e->id = nextWorldId();
    if (sprite)
        e->wearCostume(sprite, costumeName);
    else
        e->playEntityAnimation(stringWithText("stand"), false, false);
    registerEntity(e.get());
    ::retain(e.get());
    return autorelease(e.get());
}

Entity* Entity::objectFromDefinition(GGDictionary* def, GGString* roomSheet)
{
    GGRef<Entity> e = GGRef<Entity>::adopt(new Entity);
    e->type = kEntityObject;
    // The flags are checked in order, so trigger outranks spot, which outranks prop. Only plain
    // objects are touchable.
    if (def->getBool("prop", false))
        e->type = kEntityProp;
    if (def->getBool("spot", false))
        e->type = kEntitySpot;
    if (def->getBool("trigger", false))
        e->type = kEntityTrigger;
    e->touchable = e->type == kEntityObject;
    e->definition = GGRef<GGDictionary>::retain(def);
    if (GGString* objectName = def->getString("name", nullptr))
        e->name = GGRef<GGString>::retain(objectName);
    GGString* objectSheet = def->getString("sheet", roomSheet);
    if (objectSheet)
        e->sheet = GGRef<GGString>::retain(objectSheet);
    e->position = def->getPoint("pos", GGPoint{});
    e->sortKey = def->getInt("zsort", static_cast<int32_t>(std::trunc(e->position.y)));
    e->usePosition = def->getPoint("usepos", GGPoint{});
    e->useDirection = def->getInt("usedir", 0);
    e->usePosition2 = def->getPoint("usepos2", GGPoint{});
    e->useDirection2 = def->getInt("usedir2", 0);
    e->hotspot = def->getRect("hotspot", GGRect{});
    e->layer = def->getInt("layer", 0);
    e->id = nextWorldId();
    registerEntity(e.get());
    ::retain(e.get());
    return autorelease(e.get());
}

// The id is taken first so it can go into the name "<image>-<id>", or "-<id>" without an image.
// When the image is not found, the counter is set back.
Entity* Entity::createObjectEntity(GGString* objectSheet, GGString* image)
{
    GGRef<Entity> e = GGRef<Entity>::adopt(new Entity);
    e->type = kEntityObject;
    e->temporary = true;
    e->touchable = false;
    e->id = nextWorldId();
    if (objectSheet)
        e->sheet = GGRef<GGString>::retain(objectSheet);
    if (image) {
        GGImage* node = findSheetImage(objectSheet, image, GGSheetMessages::Logged);
        if (!node) {
            g_entities.nextId = e->id; // the id was not used
            return nullptr;
        }
        e->costume = GGRef<GGRenderNode>::retain(node);
    }
    e->name = GGRef<GGString>::retain(stringWithFormat("%@-%d", image ? image : stringWithText(""), e->id));
    registerEntity(e.get());
    ::retain(e.get());
    return autorelease(e.get());
}

// hasAnimations guards the cast, because the costume may be a plain image.
GGAnimatedSprite* Entity::animated() const
{
    return hasAnimations ? static_cast<GGAnimatedSprite*>(costume.get()) : nullptr;
}

// The owner id lets the sprite's frame triggers find this entity. Replaying walk or stand shows
// the new costume in the current motion.
void Entity::wearCostume(GGAnimatedSprite* sprite, GGString* costumeFile)
{
    sprite->setPipeline(1);
    sprite->setOwnerId(id);
    costume = GGRef<GGRenderNode>::retain(sprite);
    this->costumeFile = GGRef<GGString>::retain(costumeFile);
    hasAnimations = true;
    if (walking)
        playEntityAnimation(stringWithText("walk"), true, false);
    else
        playEntityAnimation(stringWithText("stand"), false, false);
}

// An actor is rescaled from the room's scale at the point. A scale that is not positive (NaN
// included) becomes 1. The draw order is only resorted for the current room.
void Entity::setPositionEntity(GGPoint p)
{
    position = p;
    if (isActor()) {
        float s = room ? room->scaleAt(p) : 1;
        if (!(s > 0))
            s = 1;
        scaleX = scaleY = s;
        if (room)
            room->checkTriggers(this, true);
    }
    sortKey = static_cast<int32_t>(std::trunc(p.y));
    if (room && room.get() == currentRoom())
        room->resortDrawn(this);
}

// An actor with a walkbox set is clamped onto its walkboxes first. The second stopWalking replays
// stand with the new facing.
void Entity::placeAt(GGPoint p, int32_t direction)
{
    if (isActor() && room && walkboxSet != 0)
        p = room->walkboxes->clampToWalkboxes(walkboxSet, {std::trunc(p.x), std::trunc(p.y)});
    stopWalking();
    setPositionEntity(p);
    if (direction != 0) {
        facing = facingMask(facingMaskBits, resolveDirection(direction));
        turnTarget = 0;
    }
    stopWalking();
}

// kDirOpposite is resolved against the turn under way if there is one, else against the current
// facing.
int32_t Entity::resolveDirection(int32_t direction) const
{
    if (direction != kDirOpposite)
        return direction;
    switch (turnTarget ? turnTarget : facing) {
    case kDirFront: return kDirBack;
    case kDirBack: return kDirFront;
    case kDirRight: return kDirLeft;
    case kDirLeft: return kDirRight;
    default: return kDirFront;
    }
}

// A direction of 0 only stops walking. Turning mode sets a target and takes one step at once;
// updateEntity takes the rest every kTurnDelay. Instant mode sets the facing, and stopWalking
// replays stand.
void Entity::faceDirection(int32_t direction, FaceMode mode)
{
    if (direction == 0) {
        stopWalking();
        return;
    }
    direction = resolveDirection(direction);
    if (mode == FaceMode::Turning) {
        turnTarget = facingMask(facingMaskBits, direction);
        turnTimer = kTurnDelay;
        turnStep();
        return;
    }
    facing = facingMask(facingMaskBits, direction);
    turnTarget = 0;
    stopWalking();
}

// Within 1 unit the direction would be arbitrary, so the facing is left alone.
void Entity::faceTowards(GGPoint p, FaceMode mode)
{
    if (std::hypot(p.x - position.x, p.y - position.y) > 1)
        faceDirection(directionTowards(position, p), mode);
}

// A nonzero mask picks a starting facing in the order front, right, left, back. It clears
// finalFacing, so the end of a walk does not turn the entity against the mask.
void Entity::lockFacing(int32_t mask)
{
    facingMaskBits = mask;
    if (mask != 0) {
        finalFacing = 0;
        if (mask & (kDirFront | kDirRight))
            facing = (mask & kDirFront) ? kDirFront : kDirRight;
        else
            facing = (mask & kDirLeft) ? kDirLeft : kDirBack;
    }
    if (walking) {
        facing = facingMask(facingMaskBits, directionTowards(position, waypoint));
        playEntityAnimation(stringWithText("walk"), true, true);
    } else {
        playEntityAnimation(stringWithText("stand"), false, true);
    }
}

// One step per call. Opposite facings pass through a side: right to left goes through front, and
// front to back goes through a random left or right. Facing right with target left takes two
// steps, front then left.
void Entity::turnStep()
{
    if (turnTarget == 0 || turnTarget == facing) {
        turnTarget = 0;
        turnTimer = 0;
        return;
    }
    int32_t next = turnTarget;
    if ((facing == kDirRight && turnTarget == kDirLeft) || (facing == kDirLeft && turnTarget == kDirRight))
        next = kDirFront;
    else if ((facing == kDirFront && turnTarget == kDirBack) ||
             (facing == kDirBack && turnTarget == kDirFront))
        next = (engineRandomInt() & 1) ? kDirLeft : kDirRight;
    facing = facingMask(facingMaskBits, next);
    playEntityAnimation(stringWithText(walking ? "walk" : "stand"), walking, false);
    if (facing == turnTarget) {
        turnTarget = 0;
        turnTimer = 0;
    }
}

// Returns -1 without a room, -3 when the script answers 1, and 0 otherwise, including a goal that
// finds no path. The reference keeps the entity alive through the script, and the room is checked
// again after it. Without a walkbox set the entity walks straight. The path's first point is the
// current position, so it is skipped.
int32_t Entity::walkTo(GGPoint goal, int32_t finalDirection)
{
    if (!room)
        return -1;
    GGRef<Entity> keep = GGRef<Entity>::retain(this);
    const std::optional<Mossy::Held> answer =
        raiseScript(ScriptCallback::ActorWalkTo, {table.get(), Mossy::Value::makePoint(goal.x, goal.y)});
    if (answer && (*answer)->kind == Mossy::kInt && (*answer)->asInt() == 1)
        return -3;
    if (!room)
        return -1;
    if (walkboxSet == 0) {
        walkGoal = goal;
        path.clear();
        headFor(goal, finalDirection);
        return 0;
    }
    GGLineObject* line =
        room->walkboxes->findPath(walkboxSet, position, {std::trunc(goal.x), std::trunc(goal.y)});
    // A refused goal is never kept: a later re-path (after a walkbox change)
    // heads for the goal of the walk still under way, or for none.
    if (!line || line->points().empty())
        return 0;
    walkGoal = goal;
    pathLine = GGRef<GGLineObject>::retain(line);
    path.assign(line->points().begin() + 1, line->points().end());
    if (path.empty()) {
        headFor(position, finalDirection);
        return 0;
    }
    const GGPoint next = path.front();
    path.erase(path.begin());
    headFor(next, finalDirection);
    return 0;
}

// The path's second point becomes the next waypoint and the rest become the path. A path of fewer
// than two points leaves the walk as it is.
void Entity::repath()
{
    if (!walking || walkboxSet == 0 || !room)
        return;
    GGLineObject* line = room->walkboxes->findPath(walkboxSet, position, walkGoal);
    if (!line || line->points().size() < 2)
        return;
    pathLine = GGRef<GGLineObject>::retain(line);
    path.assign(line->points().begin() + 2, line->points().end());
    headFor(line->points()[1], finalFacing);
}

// Waypoints within 1 unit on both axes are taken in turn; the last one snaps, marks arrival,
// applies the final facing and stops. Otherwise the dominant axis moves at the full walk speed and
// the other follows the slope. With a speed of (100, 50) and a target at (+200, +40), the angle is
// about 78°, so the entity faces right with a velocity of (100, 20).
void Entity::headFor(GGPoint w, int32_t finalDirection)
{
    for (;;) {
        waypoint = w;
        finalFacing = finalDirection;
        const float dx = w.x - position.x, dy = w.y - position.y;
        if (std::fabs(dx) < 1 && std::fabs(dy) < 1) {
            position = w;
            if (!path.empty()) {
                w = path.front();
                path.erase(path.begin());
                continue;
            }
            arrived = true;
            pathLine = GGRef<GGLineObject>();
            if (finalFacing != 0) {
                facing = facingMask(facingMaskBits, finalFacing);
                turnTarget = 0;
            }
            stopWalking();
            return;
        }
        const int32_t a = angleTowards(position, w);
        int32_t direction;
        if (a >= 45 && a <= 135) {
            velocity = {walkSpeed.x, dy * walkSpeed.x / dx};
            direction = kDirRight;
        } else if (a >= 136 && a <= 225) {
            velocity = {-dx * walkSpeed.y / dy, -walkSpeed.y};
            direction = kDirFront;
        } else if (a >= 226 && a <= 315) {
            velocity = {-walkSpeed.x, -dy * walkSpeed.x / dx};
            direction = kDirLeft;
        } else {
            velocity = {dx * walkSpeed.y / dy, walkSpeed.y};
            direction = kDirBack;
        }
        const int32_t masked = facingMask(facingMaskBits, direction);
        // Already walking with this facing, only the velocity changes, and the walk animation
        // keeps running.
        if (walking && masked == facing)
            return;
        turnTarget = masked;
        turnTimer = kTurnDelay;
        turnStep();
        walking = true;
        playEntityAnimation(stringWithText("walk"), true, false);
        return;
    }
}

// Fast walking multiplies the velocity by the setting, clamped to 0–3. The step is scaled by the
// room's scale and its perspective scale at the position. A step reaching the waypoint snaps onto
// it. With no path left, headFor on the waypoint itself takes the arrival branch. The reference
// keeps the entity alive through triggers and animations.
void Entity::walkStep(float dt)
{
    GGPoint v = velocity;
    if (fastWalk) {
        const float factor = std::clamp(worldSettings().fastWalkSpeed, 0.0f, 3.0f);
        v = {v.x * factor, v.y * factor};
    }
    const float roomFactor = room ? room->roomScale * room->scaleAt(position) : 1;
    const GGPoint step{v.x * dt * roomFactor, v.y * dt * roomFactor};
    const float remaining = std::hypot(waypoint.x - position.x, waypoint.y - position.y);
    GGRef<Entity> keep = GGRef<Entity>::retain(this);
    if ((v.x == 0 && v.y == 0) || std::hypot(step.x, step.y) >= remaining) {
        position = waypoint;
        if (!path.empty()) {
            const GGPoint next = path.front();
            path.erase(path.begin());
            headFor(next, finalFacing);
        } else {
            headFor(waypoint, finalFacing);
        }
    } else {
        position = {position.x + step.x, position.y + step.y};
    }
    const float s = room ? room->scaleAt(position) : 1;
    scaleX = scaleY = s;
    sortKey = static_cast<int32_t>(std::trunc(position.y));
    if (room && room.get() == currentRoom())
        room->resortDrawn(this);
    if (room)
        room->checkTriggers(this, true);
}

void Entity::stopWalking()
{
    walking = false;
    path.clear();
    pathLine = GGRef<GGLineObject>();
    facing = facingMask(facingMaskBits, facing);
    playEntityAnimation(stringWithText("stand"), false, true);
    // The fast walk ends one second later in updateEntity instead of at once.
    fastWalkTimer = 1;
}

// Turning it on zeroes the timer so it does not expire; turning it off starts the one-second
// countdown.
void Entity::setFastWalk(bool on)
{
    if (on) {
        fastWalk = true;
        fastWalkTimer = 0;
    } else {
        fastWalkTimer = 1;
    }
}

// The remap table is applied to the base name, to the direction word and to the result. An actor
// whose sprite lacks the base name gets a facing suffix: walk while facing left becomes
// walk_right, drawn mirrored. mirrored is only set when a suffix is chosen.
GGString* Entity::resolveAnimationName(GGString* base)
{
    auto remap = [this](GGString* n) -> GGString* {
        if (animationRemap)
            if (GGString* to = animationRemap->getString(n->text(), nullptr))
                return to;
        return n;
    };
    GGString* result = remap(base);
    GGAnimatedSprite* sprite = animated();
    if (isActor() && sprite && !sprite->hasAnimation(result->view())) {
        const char* word = nullptr;
        mirrored = false;
        switch (facing) {
        case kDirRight: word = "right"; break;
        case kDirLeft:
            word = "right";
            mirrored = true;
            break;
        case kDirFront: word = "front"; break;
        case kDirBack: word = "back"; break;
        default: break;
        }
        if (word)
            result = stringWithFormat("%@_%@", result, remap(stringWithText(word)));
    }
    return remap(result);
}

// The unresolved base name is stored, so a later replay resolves it again for the new facing.
bool Entity::playEntityAnimation(GGString* base, bool loop, bool warn)
{
    GGAnimatedSprite* sprite = animated();
    if (!sprite)
        return false;
    GGString* resolved = resolveAnimationName(base);
    if (!sprite->hasAnimation(resolved->view())) {
        if (warn)
            logWarning("Animation %@: %@ not found.", name.get(), resolved);
        return false;
    }
    sprite->playSpriteAnimation(resolved, loop, warn);
    lastAnimation = GGRef<GGString>::retain(base);
    return true;
}

// Returns 0 without a costume and -1 when the costume is not animated. Outside the current room,
// or for a non-looping state without animate, the sprite holds the state instead of playing it.
int32_t Entity::setStateEntity(GGString* stateName, bool animate, bool loop, bool warn)
{
    if (!costume)
        return 0;
    GGAnimatedSprite* sprite = animated();
    if (!sprite)
        return -1;
    const bool inCurrent = room && room.get() == currentRoom();
    if (inCurrent && (animate || sprite->loops(stateName->view())))
        playEntityAnimation(stateName, loop, warn);
    else
        sprite->holdAnimation(stateName, warn);
    return 0;
}

bool Entity::speaksInCurrentRoom() const { return room && room.get() == currentRoom(); }

// Lines queue while one is spoken or others wait, and they keep their order.
void Entity::sayText(GGString* text)
{
    if (!talking && speechQueue.empty())
        startLine(text);
    else
        speechQueue.push_back(GGRef<GGString>::retain(text));
}

// The duration comes from the original text even when the script replaces the line. An empty line
// stops talking and drops the queue. talking is set only when the services accept the line.
void Entity::startLine(GGString* text)
{
    GGRef<Entity> keep = GGRef<Entity>::retain(this);
    WorldServices* services = worldServices();
    const float duration = worldSettings().lineSeconds(text->length());
    mouthTimer = 0;
    GGRef<GGString> line = GGRef<GGString>::retain(text);
    const std::optional<Mossy::Held> replaced =
        raiseScript(ScriptCallback::SayingLine, {table.get(), Mossy::stringValue(text->view())});
    if (replaced && (*replaced)->kind == Mossy::kString)
        line = Mossy::engineString((*replaced)->string);
    if (line->length() == 0) {
        stopTalking();
        return;
    }
    if (services && services->startLine(*this, 1, line.get(), duration))
        talking = 1;
}

void Entity::lineEnded()
{
    talking = 0;
    mouthTimer = 0;
    showMouth(1);
    if (!speechQueue.empty()) {
        GGRef<GGString> next = speechQueue.front();
        speechQueue.erase(speechQueue.begin());
        startLine(next.get());
    }
}

// The guard stops reentry if stopping the lines calls back into this. The queue is cleared again
// afterward, in case that callback queued lines.
void Entity::stopTalking()
{
    if (m_stoppingTalk)
        return;
    m_stoppingTalk = true;
    speechQueue.clear();
    if (WorldServices* services = worldServices())
        services->stopLines(*this);
    talking = 0;
    mouthTimer = 0;
    showMouth(1);
    speechQueue.clear();
    m_stoppingTalk = false;
}

// Every 0.1 s a random mouth from 1 to 5 is shown.
void Entity::lipSync(float dt)
{
    if (!animated())
        return;
    mouthTimer -= dt;
    if (mouthTimer <= 0) {
        mouthTimer = 0.1f;
        showMouth(static_cast<int32_t>(engineRandomInt() % 5) + 1);
    }
}

// Out-of-range numbers show mouth 1. Layers flagged 1 are hidden, then head and the numbered head
// are shown.
void Entity::showMouth(int32_t n)
{
    if (n < 1 || n > 6)
        n = 1;
    mouth = n;
    GGAnimatedSprite* sprite = animated();
    if (!sprite)
        return;
    sprite->setLayersVisibleByFlags(1, false);
    sprite->setLayerVisible(stringWithText("head"), true, false);
    sprite->setLayerVisible(stringWithFormat("head%d", n), true, false);
}

// A time of 0 or less cancels the tween and jumps. Otherwise the tween runs from the current
// offset, and the motor's callback writes through this.
void Entity::offsetTo(GGPoint value, float time, int32_t curve)
{
    if (time <= 0) {
        tweens[kTweenOffset] = GGRef<GGMotor>();
        offset = value;
        return;
    }
    GGRef<GGMotor> motor = GGRef<GGMotor>::adopt(GGMotor::make());
    motor->setupPointMotor(curveOfAnimation(curve), time, offset, value, [this](GGPoint p) { offset = p; });
    motor->applyAnimationFlags(curve, GGLoopFlag::Ignored);
    tweens[kTweenOffset] = motor;
}

void Entity::alphaTo(float value, float time, int32_t curve)
{
    if (time <= 0) {
        tweens[kTweenAlpha] = GGRef<GGMotor>();
        alpha = value;
        color.a = value;
        return;
    }
    GGRef<GGMotor> motor = GGRef<GGMotor>::adopt(GGMotor::make());
    motor->setupFloatMotor(curveOfAnimation(curve), time, alpha, value,
                           [this](float a) {
                               alpha = a;
                               color.a = a;
                           },
                           {});
    motor->applyAnimationFlags(curve);
    tweens[kTweenAlpha] = motor;
}

void Entity::scaleTo(float value, float time, int32_t curve)
{
    if (time <= 0) {
        tweens[kTweenScale] = GGRef<GGMotor>();
        scaleX = scaleY = value;
        return;
    }
    GGRef<GGMotor> motor = GGRef<GGMotor>::adopt(GGMotor::make());
    motor->setupFloatMotor(curveOfAnimation(curve), time, scaleX, value,
                           [this](float s) { scaleX = scaleY = s; }, {});
    motor->applyAnimationFlags(curve, GGLoopFlag::Ignored);
    tweens[kTweenScale] = motor;
}

// A tween is cleared after finishing only when its slot still holds it, so a tween installed
// during the step survives. Turning repeats every kTurnDelay until the target is reached.
void Entity::updateEntity(float dt)
{
    GGRef<Entity> keep = GGRef<Entity>::retain(this);
    for (GGRef<GGMotor>& motor : tweens) {
        if (!motor)
            continue;
        GGRef<GGMotor> running = motor;
        if (running->step(dt) && motor.get() == running.get())
            motor = GGRef<GGMotor>();
    }
    if (talking)
        lipSync(dt);
    if (fastWalkTimer != 0) {
        fastWalkTimer -= dt;
        if (fastWalkTimer <= 0) {
            fastWalk = false;
            fastWalkTimer = 0;
        }
    }
    if (walking)
        walkStep(dt);
    if (turnTimer > 0) {
        turnTimer -= dt;
        if (turnTimer <= 0) {
            turnStep();
            if (turnTarget != 0)
                turnTimer = kTurnDelay;
        }
    }
    if (costume)
        costume->update(dt);
}

// The costume offset is scaled by scaleY on both axes. Non-actors are truncated to whole pixels.
void Entity::drawEntity(const GGColor& tint)
{
    if (hidden || !costume)
        return;
    // An animated costume tints every frame of every animation it holds, so
    // the tint is passed on only when it (or the node) changed.
    if (m_tintedNode.get() != costume.get() || m_tint.r != tint.r || m_tint.g != tint.g ||
        m_tint.b != tint.b || m_tint.a != tint.a) {
        costume->setColor(tint);
        m_tintedNode = costume;
        m_tint = tint;
    }
    TransformStack& stack = transformStack();
    stack.pushMatrix();
    float x = position.x + offset.x + costumeOffset.x * scaleY;
    float y = position.y + offset.y + costumeOffset.y * scaleY;
    if (!isActor()) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    stack.translate(x, y);
    stack.scale(mirrored ? -scaleX : scaleX, scaleY);
    costume->draw();
    stack.popMatrix();
}

// The hotspot is relative to the position plus the offset scaled on each axis.
GGRect Entity::hotspotInRoom() const
{
    const float x = position.x + offset.x * scaleX, y = position.y + offset.y * scaleY;
    return {hotspot.x0 + x, hotspot.y0 + y, hotspot.x1 + x, hotspot.y1 + y};
}

// An actor's use position is absolute, with (0, 0) meaning its own position; an object's is
// relative to it.
GGPoint Entity::usePositionInRoom() const
{
    if (isActor()) {
        if (usePosition.x == 0 && usePosition.y == 0)
            return {position.x + offset.x, position.y + offset.y};
        return usePosition;
    }
    return {position.x + usePosition.x + offset.x, position.y + usePosition.y + offset.y};
}

// (0, 0) means there is none, and the origin is returned.
GGPoint Entity::usePosition2InRoom() const
{
    if (usePosition2.x == 0 && usePosition2.y == 0)
        return {};
    if (isActor())
        return usePosition2;
    return {position.x + usePosition2.x + offset.x, position.y + usePosition2.y + offset.y};
}

// A trigger is measured from the centre of its hotspot.
GGPoint Entity::distancePosition() const
{
    if (type != kEntityTrigger)
        return position;
    const GGRect r = hotspotInRoom();
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

// Animations are preferred over an image. A failed load leaves the object without a costume.
void Entity::buildRoomCostume()
{
    if (isActor() || !definition)
        return;
    costume = GGRef<GGRenderNode>();
    hasAnimations = false;
    if (GGArray* animations = definition->getArray("animations", nullptr)) {
        GGAnimatedSprite* sprite = loadAnimations(animations, sheet.get(), 0);
        if (!sprite) {
            logWarning("Problem loading animation in '%@'", name.get());
            return;
        }
        sprite->setOwnerId(id);
        costume = GGRef<GGRenderNode>::retain(sprite);
        hasAnimations = true;
    } else if (GGString* image = definition->getString("image", nullptr)) {
        if (GGImage* node = findSheetImage(sheet.get(), image, GGSheetMessages::Logged))
            costume = GGRef<GGRenderNode>::retain(node);
    }
}

void Entity::releaseRoomCostume()
{
    if (isActor() || !definition)
        return;
    costume = GGRef<GGRenderNode>();
    hasAnimations = false;
}

void Entity::enterRoomEntity()
{
    if (isActor()) {
        raiseScript(ScriptCallback::EnterActor, {table.get()});
        return;
    }
    // A table of kind 0 means no script table; animated non-trigger objects then hold their
    // default state.
    if (table.get().kind != 0) {
        raiseScript(ScriptCallback::EnterObject, {table.get()});
    } else if (type != kEntityTrigger && animated()) {
        setStateEntity(stringWithText("default"), false, false, false);
    }
}

void Entity::leaveRoomEntity()
{
    // Tweens are dropped because their callbacks write through this entity.
    for (GGRef<GGMotor>& motor : tweens)
        motor = GGRef<GGMotor>();
    if (walking)
        stopWalking();
    stopTalking();
    if (table.get().kind != 0)
        raiseScript(ScriptCallback::ExitObject, {table.get()});
}
