// The preference stores: lazy loading from the data directory, the rules
// that decide when a change makes a store dirty, and saving through the
// atomic file writer (so a failed save leaves the previous file in place).
#include "core/GGUserPrefs.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGFileIO.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGNumber.h"
#include "core/GGPaths.h"

#include <limits>
#include <string_view>

namespace {

// The two process-wide stores, each made on first use.
struct ProcessPrefs {
    GGRef<GGUserPrefs> userStore;
    GGRef<GGUserPrefs> privateStore;
};

ProcessPrefs g_prefs;

} // namespace

GGUserPrefs* GGUserPrefs::make(const char* nameOrPath, GGPrefsLocation location)
{
    return new GGUserPrefs(nameOrPath, location);
}

GGUserPrefs::GGUserPrefs(const char* nameOrPath, GGPrefsLocation location)
{
    if (!nameOrPath)
        return;
    m_fileName = GGRef<GGString>::adopt(GGString::make(nameOrPath));
    if (location == GGPrefsLocation::FullPath)
        m_fullPath = m_fileName;
}

GGDictionary* GGUserPrefs::load()
{
    if (m_values)
        return m_values.get();
    if (!m_fileName)
        return nullptr;
    if (!m_fullPath) {
        const GGString* directory = dataDirectory();
        if (!directory)
            return nullptr;
        m_fullPath = GGRef<GGString>::retain(stringWithFormat("%s/%@", directory->text(), m_fileName.get()));
    }
    const char* path = m_fullPath->text();
    if (fileExists(path)) {
        GGPoolScope pool;
        // Only a dictionary can be a store; a file holding anything else is
        // treated like an unreadable one.
        m_values = GGRef<GGDictionary>::retain(
            asDictionary(parseData(loadDataFromFile(path, m_scrambleMode, 0, -1), nullptr)));
    }
    // A missing, unreadable or unscrambleable file starts an empty store that
    // is already dirty, so the next save replaces whatever is on disk.
    m_dirty = !m_values;
    if (!m_values)
        m_values = GGRef<GGDictionary>::adopt(GGDictionary::make());
    return m_values.get();
}

const char* GGUserPrefs::getString(const char* key)
{
    const GGString* text = getStringObject(key, nullptr);
    return text ? text->text() : nullptr;
}

GGObject* GGUserPrefs::getObject(const char* key, GGObject* fallback)
{
    const GGDictionary* values = load();
    GGObject* value = values ? values->objectFor(key) : nullptr;
    return value ? value : fallback;
}

// Takes over the caller's reference to the value.
void GGUserPrefs::store(const char* key, GGObject* owned)
{
    m_values->setObjectOwned(std::string_view(key), owned);
    m_dirty = true;
}

void GGUserPrefs::removeKey(const char* key)
{
    m_values->removeObject(key);
    m_dirty = true;
}

void GGUserPrefs::setInt(const char* key, int32_t value)
{
    const GGDictionary* values = key ? load() : nullptr;
    if (!values)
        return;
    // The fallback can never equal the value, so only a stored value that
    // reads as it (a number, or a string such as "5") keeps the store clean.
    if (values->getInt(key, ~value) == value)
        return;
    store(key, GGNumber::makeInt(value));
}

void GGUserPrefs::setFloat(const char* key, float value)
{
    const GGDictionary* values = key ? load() : nullptr;
    if (!values)
        return;
    // NaN equals nothing: a missing key, or one that does not read as a
    // number, is always stored.
    if (values->getFloat(key, std::numeric_limits<float>::quiet_NaN()) == value)
        return;
    store(key, GGNumber::makeFloat(value));
}

void GGUserPrefs::setPoint(const char* key, GGPoint point)
{
    if (key && load())
        store(key, GGPointObject::make(point));
}

void GGUserPrefs::setString(const char* key, const char* value)
{
    if (!key || !load())
        return;
    if (value)
        store(key, GGString::make(value));
    else
        removeKey(key);
}

void GGUserPrefs::setObject(const char* key, GGObject* value)
{
    const GGDictionary* values = key ? load() : nullptr;
    if (!values)
        return;
    const GGString* text = asString(value);
    const GGString* stored = asString(values->objectFor(key));
    if (text && stored && text->view() == stored->view())
        return;
    setObjectOrRemove(key, value);
}

void GGUserPrefs::setObjectOrRemove(const char* key, GGObject* value)
{
    if (!key || !load())
        return;
    if (!value) {
        removeKey(key);
        return;
    }
    retain(value);
    store(key, value);
}

void GGUserPrefs::remove(const char* key)
{
    if (key && load())
        removeKey(key);
}

bool GGUserPrefs::save(GGPrefsSave when)
{
    const GGDictionary* values = load();
    if (!values || (when == GGPrefsSave::IfChanged && !m_dirty))
        return false;
    const bool written = writePrefsFile(m_fullPath->text(), values, m_scrambleMode);
    // A failed write still counts as a save: the caller has the result, and
    // repeating the write on every later sync of an unchanged store would only
    // repeat the failure. The next change makes the store dirty again.
    m_dirty = false;
    return written;
}

bool writePrefsFile(const char* path, const GGDictionary* values, int scrambleMode)
{
    return writeDictionaryFile(path, values, scrambleMode, GGValueForm::Text);
}

GGUserPrefs* userPrefs()
{
    if (!g_prefs.userStore)
        g_prefs.userStore =
            GGRef<GGUserPrefs>::adopt(GGUserPrefs::make("Prefs.json", GGPrefsLocation::DataDirectory));
    return g_prefs.userStore.get();
}

GGUserPrefs* privatePrefs()
{
    if (!g_prefs.privateStore) {
        g_prefs.privateStore =
            GGRef<GGUserPrefs>::adopt(GGUserPrefs::make("Save.dat", GGPrefsLocation::DataDirectory));
        g_prefs.privateStore->setScrambleMode(kScramblePrivate);
    }
    return g_prefs.privateStore.get();
}

void discardPrefs() { g_prefs = {}; }
