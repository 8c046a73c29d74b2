// GGDictionary: a sorted vector of entries. Lookups are binary searches over
// the key bytes; readers hand over whole batches through adoptEntries, which
// sorts once instead of inserting one by one.
#include "core/GGDictionary.h"

#include <algorithm>
#include <cstring>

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

GGString* GGDictionary::description() const
{
    return stringWithFormat("GGDictionary with %d keys.", count());
}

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
        m_entries.push_back(Entry{GGRef<GGString>::retain(key), std::move(value)});
        return;
    }
    const auto [index, found] = search(key->view());
    if (found) {
        // Swap the new pair in first; the old key and value die with `old`
        // after the entry already holds the new ones, so a value set again
        // on its own key stays alive.
        Entry old{GGRef<GGString>::retain(key), std::move(value)};
        std::swap(old, m_entries[index]);
        return;
    }
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(index),
                     Entry{GGRef<GGString>::retain(key), std::move(value)});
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

GGObject* GGDictionary::objectFor(const GGString* key) const
{
    return key ? objectFor(key->view()) : nullptr;
}

GGObject* GGDictionary::objectFor(const char* key) const
{
    return key ? objectFor(std::string_view(key)) : nullptr;
}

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
    // Readers intern keys, so equal keys are usually the same object.
    const auto compare = [](const Entry& a, const Entry& b) {
        return a.key == b.key ? 0 : compareKeys(a.key->view(), b.key->view());
    };
    // Both sorts are stable, so among repeated keys the last one given stays
    // last. Most dictionaries are small, where insertion sort wins and also
    // tells whether any key repeats.
    constexpr size_t kInsertionSortLimit = 24;
    bool repeats = false;
    if (entries.size() <= kInsertionSortLimit) {
        for (size_t i = 1; i < entries.size(); ++i) {
            for (size_t j = i; j > 0; --j) {
                const int order = compare(entries[j - 1], entries[j]);
                repeats = repeats || order == 0;
                if (order <= 0)
                    break;
                std::swap(entries[j], entries[j - 1]);
            }
        }
    } else {
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry& a, const Entry& b) { return compare(a, b) < 0; });
        repeats = true;
    }
    if (repeats) {
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (kept > 0 && compare(entries[kept - 1], entries[i]) == 0)
                entries[kept - 1] = std::move(entries[i]);
            else if (kept++ != i)
                entries[kept - 1] = std::move(entries[i]);
        }
        entries.resize(kept);
    }
    std::vector<Entry> old;
    old.swap(m_entries);
    m_entries = std::move(entries);
}
