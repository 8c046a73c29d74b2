// GGList: a doubly linked list for collections that change in the middle or
// while being walked (render-node children, motors, callbacks). Walking with
// the next node saved first lets the visitor remove the node it is on.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"

#include <cstdint>

struct GGListNode {
    GGRef<GGObject> element;
    GGListNode* next = nullptr;
    GGListNode* previous = nullptr;
};

class GGList final : public GGObject {
  public:
    static GGList* make();

    ~GGList() override;
    const char* className() const override { return "GGList"; }
    void retainContents() override;

    int32_t count() const { return m_count; }
    GGListNode* first() const { return m_first; }
    GGListNode* last() const { return m_last; }

    // Each returns the new node, or null for a null object.
    GGListNode* append(GGObject* obj);
    GGListNode* insertBefore(GGListNode* node, GGObject* obj);
    void removeNode(GGListNode* node);
    // Removes the first node holding the object; false when absent.
    bool removeObject(GGObject* obj);
    void removeAll();

  private:
    GGList() : GGObject(kKindList) {}

    GGListNode* m_first = nullptr;
    GGListNode* m_last = nullptr;
    int32_t m_count = 0;
};

GGList* list();

inline bool isList(const GGObject* obj) { return obj && obj->baseKind() == kKindList; }
