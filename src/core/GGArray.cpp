// GGArray: element storage, edits and the description and dump texts.
#include "core/GGArray.h"

#include "core/GGString.h"

#include <algorithm>

GGArray* GGArray::make() { return new GGArray; }

GGArray* array() { return madeByFactory(GGArray::make()); }

// Each element gets one more retain and then retains its own contents, so nested arrays and
// dictionaries are retained all the way down.
void GGArray::retainContents()
{
    for (const GGRef<GGObject>& element : m_objects) {
        retain(element.get());
        element->retainContents();
    }
}

GGString* GGArray::description() const { return stringWithFormat("GGArray with %d elements.", count()); }

GGString* GGArray::dump(int indent) const
{
    // Each element goes on its own line after one tab, and indent + 1 is passed down; this array's
    // own brackets carry no indent.
    GGMutableString* text = mutableStringWithString(nullptr);
    text->appendText("[\n");
    for (const GGRef<GGObject>& element : m_objects) {
        text->appendCharacter('\t');
        text->append(element->dump(indent + 1));
        text->appendCharacter('\n');
    }
    text->appendText("]\n");
    return text;
}

GGObject* GGArray::objectAt(int32_t index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_objects[static_cast<size_t>(index)].get();
}

// Unlike appendOwned, the reference is built from the pointer rather than adopted, so the caller
// keeps its own reference.
void GGArray::append(GGObject* obj)
{
    if (obj)
        m_objects.emplace_back(obj);
}

void GGArray::appendOwned(GGObject* obj)
{
    if (obj)
        m_objects.push_back(GGRef<GGObject>::adopt(obj));
}

void GGArray::insertAt(int32_t index, GGObject* obj)
{
    // Inserting at the count appends.
    if (!obj || index < 0 || index > count())
        return;
    // The guard above allows index == count(), which places the object at the end.
    m_objects.emplace(m_objects.begin() + index, obj);
}

void GGArray::removeAt(int32_t index)
{
    if (index < 0 || index >= count())
        return;
    // Keep the element alive until it is out of the vector: its destructor
    // may look at this array.
    GGRef<GGObject> removed = std::move(m_objects[static_cast<size_t>(index)]);
    m_objects.erase(m_objects.begin() + index);
}

// indexOf gives -1 for a null or absent object, and removeAt ignores -1.
void GGArray::removeObject(GGObject* obj) { removeAt(indexOf(obj)); }

int32_t GGArray::indexOf(const GGObject* obj) const
{
    if (!obj)
        return -1;
    const auto found = std::find_if(m_objects.begin(), m_objects.end(),
                                    [obj](const GGRef<GGObject>& element) { return element.get() == obj; });
    return found == m_objects.end() ? -1 : static_cast<int32_t>(found - m_objects.begin());
}

// Swapping empties m_objects before the old elements are released at return, so their destructors
// see an empty array, as in removeAt.
void GGArray::removeAll()
{
    std::vector<GGRef<GGObject>> removed;
    removed.swap(m_objects);
}
