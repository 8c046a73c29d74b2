// The event manager's lists, its per-frame update, removal and clearing, and
// the process-wide instance.
//
// Anything the manager calls (a motor's callbacks, an emitter, a timed
// function, a member's release) may add to or remove from any list, even
// empty them all. So no node is unlinked while a list is being walked: a
// member leaves by having its node's element cleared, walks skip cleared
// nodes, and the last walk to end unlinks them.
#include "render/GGEventManager.h"

#include "render/GGFontCache.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsRenderer.h"
#include "render/GGRenderState.h"
#include "render/GGSpriteSheet.h"

namespace {

// An unchecked cast; each list holds one kind of element, and a cleared node gives null.
template <class T> T* elementOf(const GGListNode* node) { return static_cast<T*>(node->element.get()); }

void clearEveryNode(GGList* list)
{
    // Only the elements are cleared; unlinking the nodes is left to sweep, since a walk may still
    // be standing on them.
    for (GGListNode* node = list->first(); node; node = node->next)
        node->element = nullptr;
}

} // namespace

// Counts the walks in progress. Walks nest (a callback run by update may call removeMotorsFor),
// and only the outermost one sweeps when it ends, so no walk ever has its current node unlinked
// under it.
class GGEventManager::Walk {
  public:
    explicit Walk(GGEventManager& manager) : m_manager(manager) { ++m_manager.m_walkDepth; }
    ~Walk()
    {
        if (--m_manager.m_walkDepth == 0)
            m_manager.sweep();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

  private:
    GGEventManager& m_manager;
};

GGCallbackObject* GGCallbackObject::make(float seconds, GGDoneCallback function)
{
    return new GGCallbackObject(seconds, std::move(function));
}

GGRenderObject* GGRenderObject::make(int32_t layer, GGRenderNode* node)
{
    return new GGRenderObject(layer, node);
}

GGEventManager::GGEventManager()
    : m_motors(GGRef<GGList>::adopt(GGList::make())), m_emitters(GGRef<GGList>::adopt(GGList::make())),
      m_renderObjects(GGRef<GGList>::adopt(GGList::make())), m_callbacks(GGRef<GGList>::adopt(GGList::make()))
{
}

GGEventManager* GGEventManager::make() { return new GGEventManager(); }

void GGEventManager::addMotor(GGMotor* motor) { m_motors->append(motor); }

void GGEventManager::addParticleEmitter(GGParticleEmitter* emitter) { m_emitters->append(emitter); }

void GGEventManager::addRenderObject(int32_t layer, GGRenderNode* node)
{
    // A null node adds nothing.
    if (!node)
        return;
    const GGRef<GGRenderObject> record = GGRef<GGRenderObject>::adopt(GGRenderObject::make(layer, node));
    m_renderObjects->append(record.get());
}

GGCallbackObject* GGEventManager::addCallback(float seconds, GGDoneCallback function)
{
    const GGRef<GGCallbackObject> record =
        GGRef<GGCallbackObject>::adopt(GGCallbackObject::make(seconds, std::move(function)));
    m_callbacks->append(record.get());
    // The record returned is the one in the list, whose hold count and time left runDueCallbacks
    // reads.
    return record.get();
}

GGMotor* GGEventManager::makeFloatMotor(int32_t curve, float duration, float from, float to,
                                        GGFloatCallback onValue, GGDoneCallback onDone)
{
    GGMotor* motor = madeByFactory(GGMotor::make());
    motor->setupFloatMotor(curve, duration, from, to, std::move(onValue), std::move(onDone));
    // Set up before it is added. Added during stepMotors, it is reached later in that same pass.
    addMotor(motor);
    return motor;
}

GGMotor* GGEventManager::makePointMotor(int32_t curve, float duration, GGPoint from, GGPoint to,
                                        GGPointCallback onPoint)
{
    GGMotor* motor = madeByFactory(GGMotor::make());
    motor->setupPointMotor(curve, duration, from, to, std::move(onPoint));
    addMotor(motor);
    return motor;
}

void GGEventManager::update(float dt)
{
    // Something run here may drop the process-wide reference to the manager.
    const GGRef<GGEventManager> keepAlive(this);
    // Declared after keepAlive, so it is destroyed first: the sweep runs while the manager is
    // still alive.
    const Walk walk(*this);
    stepMotors(dt);
    advanceEmitters(dt);
    runDueCallbacks(dt);
}

// Motors appended on the way (next motors) are reached and stepped in the
// same pass.
void GGEventManager::stepMotors(float dt)
{
    // Reading node->next after a step is sound because nothing is unlinked until the walk ends.
    for (GGListNode* node = m_motors->first(); node; node = node->next) {
        if (!node->element)
            continue;
        // Held across step, since step may clear this node and so drop the list's reference to the
        // motor.
        const GGRef<GGMotor> motor(elementOf<GGMotor>(node));
        // A step that returns true means the motor is done and leaves the list.
        if (motor->step(dt))
            node->element = nullptr;
    }
}

void GGEventManager::advanceEmitters(float dt)
{
    for (GGListNode* node = m_emitters->first(); node; node = node->next) {
        if (!node->element)
            continue;
        const GGRef<GGParticleEmitter> emitter(elementOf<GGParticleEmitter>(node));
        // An emitter whose advance returns true leaves the list, and so do the render objects that
        // draw it.
        if (!emitter->advance(dt))
            continue;
        node->element = nullptr;
        removeRenderObjectsFor(emitter.get());
    }
}

// All running clocks move first; then the due functions run one at a time,
// each found afresh, so a function may add or remove callbacks, and one it
// adds already due runs in this pass too.
void GGEventManager::runDueCallbacks(float dt)
{
    for (GGListNode* node = m_callbacks->first(); node; node = node->next) {
        GGCallbackObject* record = elementOf<GGCallbackObject>(node);
        // A record with a positive hold count keeps its clock frozen; it neither counts down nor
        // comes due.
        if (record && record->m_holdCount <= 0)
            record->m_timeLeft -= dt;
    }
    // The scan restarts from the front each time, because the function just run may have changed
    // the list.
    while (GGListNode* node = firstDueCallback()) {
        const GGRef<GGCallbackObject> record(elementOf<GGCallbackObject>(node));
        // Cleared before the call, so the next scan does not find the same record again and each
        // record runs at most once.
        node->element = nullptr;
        if (record->m_function)
            record->m_function();
    }
}

GGListNode* GGEventManager::firstDueCallback() const
{
    for (GGListNode* node = m_callbacks->first(); node; node = node->next) {
        const GGCallbackObject* record = elementOf<GGCallbackObject>(node);
        if (record && record->m_holdCount <= 0 && record->m_timeLeft <= 0)
            return node;
    }
    return nullptr;
}

void GGEventManager::removeMotorsFor(const GGObject* object)
{
    // While clearAll runs, every node is being cleared anyway, so a release that calls back here
    // has nothing to do.
    if (g_render.clearingEvents)
        return;
    const Walk walk(*this);
    for (GGListNode* node = m_motors->first(); node; node = node->next) {
        const GGMotor* motor = elementOf<GGMotor>(node);
        // Matched by target pointer; every motor on the object goes, not just the first.
        if (motor && motor->target() == object)
            node->element = nullptr;
    }
}

void GGEventManager::removeRenderObjectsFor(const GGObject* object)
{
    const Walk walk(*this);
    for (GGListNode* node = m_renderObjects->first(); node; node = node->next) {
        const GGRenderObject* record = elementOf<GGRenderObject>(node);
        if (record && record->node() == object)
            node->element = nullptr;
    }
}

void GGEventManager::drawRenderObjects(int32_t layer)
{
    const Walk walk(*this);
    for (GGListNode* node = m_renderObjects->first(); node; node = node->next) {
        const GGRenderObject* record = elementOf<GGRenderObject>(node);
        // Only this layer's records are drawn, in the order they were added.
        if (!record || record->layer() != layer)
            continue;
        // Held across draw, since drawing may remove the record that points to this node.
        const GGRef<GGRenderNode> drawn(record->node());
        drawn->draw();
    }
}

void GGEventManager::clearAll()
{
    {
        // Scoped so the sweep runs at the end of the block, before the renderer and caches are
        // touched. Called inside another walk, the sweep waits for that outer walk to end.
        const Walk walk(*this);
        // Set for the whole clearing, because releasing an element as its node is cleared may call
        // removeMotorsFor.
        g_render.clearingEvents = true;
        clearEveryNode(m_motors.get());
        clearEveryNode(m_callbacks.get());
        clearEveryNode(m_renderObjects.get());
        clearEveryNode(m_emitters.get());
        g_render.clearingEvents = false;
    }
    // The renderer's solid rect is dropped only when a graphics context exists.
    if (hasGraphicsContext())
        graphicsContext().renderer().dropSolidRect();
    clearSpriteSheetCache();
    clearFontCache();
}

bool GGEventManager::isClearing() { return g_render.clearingEvents; }

// Cleared nodes not yet swept are not counted.
int32_t GGEventManager::liveCount(const GGList* list)
{
    int32_t count = 0;
    for (const GGListNode* node = list->first(); node; node = node->next) {
        if (node->element)
            ++count;
    }
    return count;
}

void GGEventManager::sweep()
{
    for (GGList* list : {m_motors.get(), m_emitters.get(), m_renderObjects.get(), m_callbacks.get()}) {
        GGListNode* node = list->first();
        while (node) {
            // The next node is read before removeNode, which unlinks the current one.
            GGListNode* next = node->next;
            if (!node->element)
                list->removeNode(node);
            node = next;
        }
    }
}

GGEventManager* eventManager() { return g_eventManager.get(); }

// Retaining the new manager releases the previous one; update holds its own reference so it can
// survive that.
void setEventManager(GGEventManager* manager) { g_eventManager = GGRef<GGEventManager>::retain(manager); }
