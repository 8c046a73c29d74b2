// GGDictionary: a sorted vector of entries. Lookups are binary searches over
// the key bytes; readers hand over whole batches through adoptEntries, which
// sorts once instead of inserting one by one.
#include "core/GGDictionary.h"

#include <algorithm>
#include <cstring>

int compareKeys(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    if (common > 0) {
        const int order = std::memcmp(a.data(), b.data(), common);
        if (order != 0)
            return order;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

GGDictionary* GGDictionary::make() { return new GGDictionary; }

GGDictionary* dictionary() { return madeByFactory(GGDictionary::make()); }

GGDictionary* dictionaryWithObjectsAndKeys(std::initializer_list<std::pair<const char*, GGObject*>> pairs)
{
    GGDictionary* result = dictionary();
    for (const auto& [key, value] : pairs) {
        if (key)
            result->setObject(std::string_view(key), value);
    }
    return result;
}

void GGDictionary::retainContents()
{
    for (const Entry& entry : m_entries) {
        retain(entry.key.get());
        retain(entry.value.get());
        entry.value->retainContents();
    }
}

GGString* GGDictionary::description() const { return stringWithFormat("GGDictionary with %d keys.", count()); }

GGString* GGDictionary::dump(int indent) const
{
    GGMutableString* text = mutableStringWithString(nullptr);
    text->appendText("{\n");
    for (const Entry& entry : m_entries) {
        text->appendCharacter('\t');
        text->append(entry.key.get());
        text->appendText(" = ");
        text->append(entry.value->dump(indent + 1));
        text->appendCharacter('\n');
    }
    text->appendText("}\n");
    return text;
}

std::pair<size_t, bool> GGDictionary::search(std::string_view key) const
{
    size_t low = 0;
    size_t high = m_entries.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int order = compareKeys(m_entries[middle].key->view(), key);
        if (order == 0)
            return {middle, true};
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return {low, false};
}

void GGDictionary::store(GGString* key, GGRef<GGObject>&& value)
{
    // Keys usually arrive in order; appending then needs no search.
    if (m_entries.empty() || compareKeys(m_entries.back().key->view(), key->view()) < 0) {
        m_entries.push_back(Entry{key, std::move(value)});
        return;
    }
    const auto [index, found] = search(key->view());
    if (found) {
        // Swap the new pair in first; the old key and value die with `old`
        // after the entry already holds the new ones, so a value set again
        // on its own key stays alive.
        Entry old{key, std::move(value)};
        std::swap(old, m_entries[index]);
        return;
    }
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index), Entry{key, std::move(value)});
}

void GGDictionary::setObject(GGString* key, GGObject* value)
{
    if (!key || !value)
        return;
    store(key, GGRef<GGObject>(value));
}

void GGDictionary::setObject(std::string_view key, GGObject* value)
{
    if (!value)
        return;
    GGRef<GGString> keyString = GGRef<GGString>::adopt(GGString::make(key));
    store(keyString.get(), GGRef<GGObject>(value));
}

void GGDictionary::setObjectOwned(GGString* key, GGObject* value)
{
    GGRef<GGObject> owned = GGRef<GGObject>::adopt(value);
    if (!key || !value)
        return;
    store(key, std::move(owned));
}

void GGDictionary::setObjectOwned(std::string_view key, GGObject* value)
{
    GGRef<GGObject> owned = GGRef<GGObject>::adopt(value);
    if (!value)
        return;
    GGRef<GGString> keyString = GGRef<GGString>::adopt(GGString::make(key));
    store(keyString.get(), std::move(owned));
}

GGObject* GGDictionary::objectFor(std::string_view key) const
{
    const auto [index, found] = search(key);
    return found ? m_entries[index].value.get() : nullptr;
}

GGObject* GGDictionary::objectFor(const GGString* key) const { return key ? objectFor(key->view()) : nullptr; }

GGObject* GGDictionary::objectFor(const char* key) const { return key ? objectFor(std::string_view(key)) : nullptr; }

void GGDictionary::removeObject(std::string_view key)
{
    const auto [index, found] = search(key);
    if (!found)
        return;
    Entry removed = std::move(m_entries[index]);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

void GGDictionary::removeAll()
{
    std::vector<Entry> removed;
    removed.swap(m_entries);
}

void GGDictionary::adoptEntries(std::vector<Entry>&& entries)
{
    const auto less = [](const Entry& a, const Entry& b) { return compareKeys(a.key->view(), b.key->view()) < 0; };
    bool strictlyOrdered = true;
    for (size_t i = 1; i < entries.size() && strictlyOrdered; ++i)
        strictlyOrdered = less(entries[i - 1], entries[i]);
    if (!strictlyOrdered) {
        // Stable, so among repeated keys the last one given stays last.
        std::stable_sort(entries.begin(), entries.end(), less);
        std::vector<Entry> unique;
        unique.reserve(entries.size());
        for (Entry& entry : entries) {
            if (!unique.empty() && compareKeys(unique.back().key->view(), entry.key->view()) == 0)
                unique.back() = std::move(entry);
            else
                unique.push_back(std::move(entry));
        }
        entries.swap(unique);
    }
    std::vector<Entry> old;
    old.swap(m_entries);
    m_entries = std::move(entries);
}
