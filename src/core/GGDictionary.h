// GGDictionary: string keys to objects, kept in byte order of the key text
// (unsigned bytes, a shorter prefix first). One reference is held per key and
// per value. The typed getters read values by the scalar text rules of
// GGValueText.h and may resolve symbolic names through a defines dictionary.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

class GGArray;

class GGDictionary final : public GGObject {
  public:
    struct Entry {
        GGRef<GGString> key;
        GGRef<GGObject> value;
    };

    static GGDictionary* make();

    const char* className() const override { return "GGDictionary"; }
    void retainContents() override;
    GGPoint pointValue(GGPoint fallback) const override;
    GGString* description() const override;
    GGString* dump(int indent) const override;

    int32_t count() const { return static_cast<int32_t>(m_entries.size()); }

    // A null key or value does nothing. An existing key gives up its old key
    // and value; the new value is retained before the old one is released.
    void setObject(GGString* key, GGObject* value);
    void setObject(std::string_view key, GGObject* value);
    // The value's creation reference passes to the dictionary.
    void setObjectOwned(GGString* key, GGObject* value);
    void setObjectOwned(std::string_view key, GGObject* value);
    GGObject* objectFor(std::string_view key) const;
    GGObject* objectFor(const GGString* key) const;
    GGObject* objectFor(const char* key) const;
    void removeObject(std::string_view key);
    void removeAll();

    // Takes a batch of entries in any order, sorts them, and keeps the last of
    // repeated keys: how readers build large dictionaries without quadratic
    // inserts. Replaces whatever the dictionary held.
    void adoptEntries(std::vector<Entry>&& entries);

    GGDictionary* defines() const { return m_defines.get(); }
    void setDefines(GGDictionary* defines) { m_defines = GGRef<GGDictionary>::retain(defines); }

    const std::vector<Entry>& entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // Typed getters: a missing key or a null key gives the fallback.
    int32_t getInt(const char* key, int32_t fallback) const;
    float getFloat(const char* key, float fallback) const;
    bool getBool(const char* key, bool fallback) const;
    GGString* getString(const char* key, GGString* fallback) const;
    GGPoint getPoint(const char* key, GGPoint fallback) const;
    GGRect getRect(const char* key, GGRect fallback) const;
    GGColor getColor(const char* key, GGColor fallback) const;
    GGArray* getArray(const char* key, GGArray* fallback) const;
    GGDictionary* getDictionary(const char* key, GGDictionary* fallback) const;

    void setInt(const char* key, int32_t value);
    void setFloat(const char* key, float value);
    void setPoint(const char* key, GGPoint point);

    // The {w, h} size form and the {x, y, w, h} rectangle form.
    GGPoint sizeValue() const;
    GGRect rectValue() const;

  private:
    GGDictionary() : GGObject(kKindDictionary) {}
    // Index of the key, or of where it would go, and whether it is there.
    std::pair<size_t, bool> search(std::string_view key) const;
    void store(GGString* key, GGRef<GGObject>&& value);

    std::vector<Entry> m_entries;
    GGRef<GGDictionary> m_defines;
};

GGDictionary* dictionary();
GGDictionary* dictionaryWithObjectsAndKeys(std::initializer_list<std::pair<const char*, GGObject*>> pairs);

inline bool isDictionary(const GGObject* obj) { return obj && obj->baseKind() == kKindDictionary; }
inline GGDictionary* asDictionary(GGObject* obj)
{
    return isDictionary(obj) ? static_cast<GGDictionary*>(obj) : nullptr;
}

// Byte-order comparison of key texts (unsigned bytes, a shorter prefix
// first). Keys mostly differ in their first byte, decided without memcmp.
inline int compareKeys(std::string_view a, std::string_view b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    if (common > 0 && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
    if (common > 0) {
        const int order = std::memcmp(a.data(), b.data(), common);
        if (order != 0)
            return order;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
