// GGArray: an ordered vector of objects, one reference held per element.
// Out-of-range reads give null and out-of-range writes do nothing.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"

#include <cstdint>
#include <vector>

class GGArray final : public GGObject {
  public:
    static GGArray* make();

    const char* className() const override { return "GGArray"; }
    void retainContents() override;
    GGString* description() const override;
    GGString* dump(int indent) const override;

    int32_t count() const { return static_cast<int32_t>(m_objects.size()); }
    GGObject* objectAt(int32_t index) const;
    // A null object is not stored.
    void append(GGObject* obj);
    // Takes over the caller's +1 reference.
    void appendOwned(GGObject* obj);
    void insertAt(int32_t index, GGObject* obj);
    void removeAt(int32_t index);
    // Removes the first occurrence.
    void removeObject(GGObject* obj);
    int32_t indexOf(const GGObject* obj) const;
    void removeAll();
    void reserve(int32_t count) { m_objects.reserve(static_cast<size_t>(count)); }

    class Iterator {
      public:
        explicit Iterator(const GGRef<GGObject>* at) : m_at(at) {}
        GGObject* operator*() const { return m_at->get(); }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

      private:
        const GGRef<GGObject>* m_at;
    };
    Iterator begin() const { return Iterator(m_objects.data()); }
    Iterator end() const { return Iterator(m_objects.data() + m_objects.size()); }

  private:
    GGArray() : GGObject(kKindArray) {}

    std::vector<GGRef<GGObject>> m_objects;
};

GGArray* array();

inline bool isArray(const GGObject* obj) { return obj && obj->baseKind() == kKindArray; }
inline GGArray* asArray(GGObject* obj) { return isArray(obj) ? static_cast<GGArray*>(obj) : nullptr; }
