// The event manager: the process-wide home of everything that runs on its
// own from frame to frame. Registered motors, particle emitters and timed
// callbacks advance in each update; render objects are drawn in the pass of
// their layer. A scene that stops empties it.
#pragma once

#include "core/GGList.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "render/GGMotor.h"
#include "render/GGRenderNode.h"

#include <cstdint>
#include <utility>

// A function run once its time has run out; the time stands still while the
// hold count is above 0.
class GGCallbackObject final : public GGObject {
  public:
    static GGCallbackObject* make(float seconds, GGDoneCallback function);

    const char* className() const override { return "GGCallbackObject"; }

    float timeLeft() const { return m_timeLeft; }
    int32_t holdCount() const { return m_holdCount; }
    void setHoldCount(int32_t count) { m_holdCount = count; }

  private:
    friend class GGEventManager;
    GGCallbackObject(float seconds, GGDoneCallback function)
        : m_timeLeft(seconds), m_function(std::move(function))
    {
    }

    float m_timeLeft;
    int32_t m_holdCount = 0;
    GGDoneCallback m_function;
};

// A node drawn by the event manager in the pass of its layer rather than by
// a parent.
class GGRenderObject final : public GGObject {
  public:
    static GGRenderObject* make(int32_t layer, GGRenderNode* node);

    const char* className() const override { return "GGRenderObject"; }

    int32_t layer() const { return m_layer; }
    GGRenderNode* node() const { return m_node.get(); }

  private:
    GGRenderObject(int32_t layer, GGRenderNode* node) : m_layer(layer), m_node(node) {}

    int32_t m_layer;
    GGRef<GGRenderNode> m_node;
};

// A node that spawns and moves particles by itself. The manager advances it
// every update and forgets it, with its render objects, once it is done.
class GGParticleEmitter : public GGRenderNode {
  public:
    const char* className() const override { return "GGParticleEmitter"; }

    // True once the emitter has nothing left to show.
    virtual bool advance(float dt) = 0;

  protected:
    GGParticleEmitter() = default;
};

class GGEventManager final : public GGObject {
  public:
    // A fresh +1 manager with four empty lists.
    static GGEventManager* make();

    const char* className() const override { return "GGEventManager"; }

    // Each retains what it is given and appends it to its list.
    void addMotor(GGMotor* motor);
    void addParticleEmitter(GGParticleEmitter* emitter);
    void addRenderObject(int32_t layer, GGRenderNode* node);
    // The new record (borrowed: the manager holds it until it runs).
    GGCallbackObject* addCallback(float seconds, GGDoneCallback function);

    // New motors, registered here, returned autoreleased.
    GGMotor* makeFloatMotor(int32_t curve, float duration, float from, float to, GGFloatCallback onValue,
                            GGDoneCallback onDone);
    GGMotor* makePointMotor(int32_t curve, float duration, GGPoint from, GGPoint to, GGPointCallback onPoint);

    // Steps the motors (dropping those that finish, and stepping motors
    // they register on the way), then advances the emitters, then runs the
    // timed callbacks that are due.
    void update(float dt);

    // Drops the motors bound to the object; nothing while clearAll runs.
    void removeMotorsFor(const GGObject* object);
    void removeRenderObjectsFor(const GGObject* object);
    void drawRenderObjects(int32_t layer);
    // Empties all four lists, then the by-name caches that belong to a
    // scene.
    void clearAll();
    // Raised while clearAll releases the members of the lists.
    static bool isClearing();

    int32_t motorCount() const { return liveCount(m_motors.get()); }
    int32_t emitterCount() const { return liveCount(m_emitters.get()); }
    int32_t renderObjectCount() const { return liveCount(m_renderObjects.get()); }
    int32_t callbackCount() const { return liveCount(m_callbacks.get()); }

  private:
    // Holds a walk open for its lifetime.
    class Walk;
    GGEventManager();

    static int32_t liveCount(const GGList* list);
    void stepMotors(float dt);
    void advanceEmitters(float dt);
    void runDueCallbacks(float dt);
    GGListNode* firstDueCallback() const;
    void sweep();

    GGRef<GGList> m_motors;
    GGRef<GGList> m_emitters;
    GGRef<GGList> m_renderObjects;
    GGRef<GGList> m_callbacks;
    // Lists being walked; members leave a walked list by clearing their
    // node, and the cleared nodes are unlinked when the last walk ends.
    int32_t m_walkDepth = 0;
};

// The process-wide manager (borrowed), or null before the application makes
// it.
GGEventManager* eventManager();
// Retains the manager and drops the previous one; null drops it.
void setEventManager(GGEventManager* manager);
