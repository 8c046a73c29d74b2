// The root of every engine object: the header (kind tag, reference count,
// autorelease count), the virtual operations every class answers, and the
// retain/release/autorelease discipline. Pools live in GGAutoreleasePool.h,
// the owning handle in GGRef.h.
#pragma once

#include "core/GGGeometry.h"

#include <cstdint>

class GGString;

// Kind tags, compared with kRenderNodeBit masked off.
enum GGKind : int32_t {
    kKindObject = 0,
    kKindString = 1,
    kKindMutableString = 2,
    kKindArray = 3,
    kKindDictionary = 4,
    kKindNumber = 5,
    kKindList = 6,
    kKindPointObject = 7,
    kKindRectObject = 8,
    kKindImage = 9,
    kKindTextSprite = 10,
    kKindTexture2D = 12,
    kKindData = 13,
    kKindNullObject = 14,
    kKindBitmapFont = 15,
    kKindSpineRenderNode = 16,
};

constexpr int32_t kRenderNodeBit = 0x100;
constexpr int32_t kImmortalCount = -1000;

class GGObject {
  public:
    explicit GGObject(int32_t kind = kKindObject) : m_kind(kind) {}
    GGObject(const GGObject&) = delete;
    GGObject& operator=(const GGObject&) = delete;

    // Slot order matters to nobody outside C++, but every class keeps it:
    // the hooks first, then naming, then the value conversions.
    virtual ~GGObject() = default;
    virtual void retained() {}
    virtual void released() {}
    virtual void autoreleased() {}
    virtual const char* className() const;
    virtual void retainContents() {}
    virtual int32_t intValue() const { return 0; }
    virtual float floatValue() const { return 0; }
    virtual uint32_t unsignedValue() const { return 0; }
    virtual GGPoint pointValue(GGPoint fallback) const { return fallback; }
    virtual GGString* stringValue() const;
    virtual GGString* description() const;
    virtual GGString* dump(int indent) const;

    int32_t kind() const { return m_kind; }
    // The kind without the render-node bit.
    int32_t baseKind() const { return m_kind & ~kRenderNodeBit; }
    bool isRenderNode() const { return (m_kind & kRenderNodeBit) != 0; }
    bool isImmortal() const { return m_refCount == kImmortalCount; }
    int32_t refCount() const { return m_refCount; }
    int32_t autoreleaseCount() const { return m_autoreleaseCount; }

    // Shared constants are made immortal once, before anyone else sees them.
    void makeImmortal() { m_refCount = kImmortalCount; }

  private:
    friend void retain(GGObject* obj);
    friend void release(GGObject* obj);
    friend void noteAutoreleased(GGObject* obj, int32_t delta);

    int32_t m_kind;
    int32_t m_refCount = 1;
    int32_t m_autoreleaseCount = 0;
};

// The class name for a kind tag, as GGObject::className answers by default.
const char* classNameForKind(int32_t kind);

void destroyObject(GGObject* obj);

inline void retain(GGObject* obj)
{
    if (!obj)
        return;
    if (obj->m_refCount != kImmortalCount)
        ++obj->m_refCount;
    obj->retained();
}

// The hook runs before the count is tested, so a hook may still look at the
// object; only a mortal object whose count fell below 1 is destroyed.
inline void release(GGObject* obj)
{
    if (!obj)
        return;
    const bool mortal = obj->m_refCount != kImmortalCount;
    if (mortal)
        --obj->m_refCount;
    obj->released();
    if (mortal && obj->m_refCount < 1) [[unlikely]]
        destroyObject(obj);
}

// Pool bookkeeping; only GGAutoreleasePool.cpp calls it.
inline void noteAutoreleased(GGObject* obj, int32_t delta) { obj->m_autoreleaseCount += delta; }

GGObject* autoreleaseObject(GGObject* obj);

// Puts the object into the calling thread's current pool and hands it back
// with its own type.
template <class T> T* autorelease(T* obj)
{
    autoreleaseObject(obj);
    return obj;
}

GGObject* registerFactoryObject(GGObject* obj);

// Registers a new object with the live-object tracker and autoreleases it:
// what every factory does before it returns. A null object stays null.
template <class T> T* madeByFactory(T* obj)
{
    registerFactoryObject(obj);
    return obj;
}
