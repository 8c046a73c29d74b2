// GGList: a doubly linked list of owned elements.
#include "core/GGList.h"

GGList* GGList::make() { return new GGList; }

// Wraps make in madeByFactory, while make on its own returns the bare new list.
GGList* list() { return madeByFactory(GGList::make()); }

// Every node is deleted when the list is destroyed, so a GGListNode pointer handed out earlier
// must not be used afterwards.
GGList::~GGList() { removeAll(); }

void GGList::retainContents()
{
    for (GGListNode* node = m_first; node; node = node->next)
        retain(node->element.get());
}

GGListNode* GGList::append(GGObject* obj)
{
    if (!obj)
        return nullptr;
    // The new node becomes the tail; its previous pointer is the old tail, or null when the list
    // is empty.
    GGListNode* node =
        new GGListNode{.element = GGRef<GGObject>::retain(obj), .next = nullptr, .previous = m_last};
    if (m_last)
        m_last->next = node;
    else
        m_first = node;
    m_last = node;
    ++m_count;
    return node;
}

GGListNode* GGList::insertBefore(GGListNode* before, GGObject* obj)
{
    // A null position means append at the tail, so insertBefore(nullptr, obj) and append(obj) do
    // the same thing.
    if (!before)
        return append(obj);
    if (!obj)
        return nullptr;
    GGListNode* node =
        new GGListNode{.element = GGRef<GGObject>::retain(obj), .next = before, .previous = before->previous};
    if (before->previous)
        before->previous->next = node;
    else
        m_first = node;
    // The new node is linked on both sides before before->previous is overwritten; changing that
    // order would lose the old neighbour.
    before->previous = node;
    ++m_count;
    return node;
}

void GGList::removeNode(GGListNode* node)
{
    // The node must belong to this list: the head, tail and count are updated without checking
    // membership.
    if (!node)
        return;
    if (node->previous)
        node->previous->next = node->next;
    else
        m_first = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        m_last = node->previous;
    --m_count;
    // Deleting the node destroys its GGRef member along with it.
    delete node;
}

bool GGList::removeObject(GGObject* obj)
{
    for (GGListNode* node = m_first; node; node = node->next) {
        // Objects are matched by pointer identity, and only the first node that holds the object
        // is removed.
        if (node->element.get() == obj) {
            removeNode(node);
            return true;
        }
    }
    return false;
}

void GGList::removeAll()
{
    GGListNode* node = m_first;
    // The head, tail and count are reset before any node is deleted. The loop then saves each next
    // pointer before deleting the node it belongs to.
    m_first = m_last = nullptr;
    m_count = 0;
    while (node) {
        GGListNode* next = node->next;
        delete node;
        node = next;
    }
}
