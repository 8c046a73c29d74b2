// GGUserPrefs: a small key-value store kept in one file, read on first use
// and written only when asked to save. The user preferences (Prefs.json,
// plain text) and the private preferences (Save.dat, scrambled) are
// process-wide; the install identity store is opened by the application.
#pragma once

#include "core/GGDictionary.h"
#include "core/GGEnvelope.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <cstdint>

// Where the name given to a store points: a file of the per-user data
// directory, or a path used as it is.
enum class GGPrefsLocation { DataDirectory, FullPath };
// Whether save writes a store that has not changed since it was loaded.
enum class GGPrefsSave { IfChanged, Always };

class GGUserPrefs final : public GGObject {
  public:
    // A fresh +1 store; nothing is read until the first getter or setter.
    static GGUserPrefs* make(const char* nameOrPath, GGPrefsLocation location);

    const char* className() const override { return "GGUserPrefs"; }

    // 0 plain text, or the scrambled-store envelope of mode 1 or 2.
    void setScrambleMode(int mode) { m_scrambleMode = mode; }

    // Getters load the store first and answer the fallback when it cannot be
    // loaded; values are read by the dictionary's typed getters.
    bool getBool(const char* key, bool fallback) { return read(&GGDictionary::getBool, key, fallback); }
    int32_t getInt(const char* key, int32_t fallback) { return read(&GGDictionary::getInt, key, fallback); }
    float getFloat(const char* key, float fallback) { return read(&GGDictionary::getFloat, key, fallback); }
    // The text of the value (numbers formatted), or null when missing.
    const char* getString(const char* key);
    GGString* getStringObject(const char* key, GGString* fallback)
    {
        return read(&GGDictionary::getString, key, fallback);
    }
    GGPoint getPoint(const char* key, GGPoint fallback)
    {
        return read(&GGDictionary::getPoint, key, fallback);
    }
    GGColor getColor(const char* key, GGColor fallback)
    {
        return read(&GGDictionary::getColor, key, fallback);
    }
    GGObject* getObject(const char* key, GGObject* fallback);

    // Setters load the store first and do nothing when it cannot be loaded.
    // Each says below when it leaves the store clean; everything else marks
    // it dirty.
    // Unchanged when the stored value already reads as this integer.
    void setInt(const char* key, int32_t value);
    // Unchanged when the stored value already reads as this float.
    void setFloat(const char* key, float value);
    void setPoint(const char* key, GGPoint point);
    // Null removes the key.
    void setString(const char* key, const char* value);
    // Null removes the key; a string with the text already stored changes
    // nothing.
    void setObject(const char* key, GGObject* value);
    // setObject without the equality test.
    void setObjectOrRemove(const char* key, GGObject* value);
    void remove(const char* key);

    // Writes the values (wrapped when the store is scrambled) and reports
    // whether the file was written. IfChanged skips a clean store.
    bool save(GGPrefsSave when);
    bool isDirty() const { return m_dirty; }

  private:
    explicit GGUserPrefs(const char* nameOrPath, GGPrefsLocation location);
    // The values, read from the file on the first call; null while there is
    // no file name or no folder to find it in.
    GGDictionary* load();
    template <class T> T read(T (GGDictionary::*getter)(const char*, T) const, const char* key, T fallback)
    {
        const GGDictionary* values = load();
        return values ? (values->*getter)(key, fallback) : fallback;
    }
    void store(const char* key, GGObject* owned);
    void removeKey(const char* key);

    GGRef<GGDictionary> m_values;
    GGRef<GGString> m_fullPath;
    GGRef<GGString> m_fileName;
    int m_scrambleMode = kScrambleNone;
    bool m_dirty = false;
};

// Writes values the way a store of that scramble mode saves them: the bare
// text form, wrapped in the envelope when the mode is not 0, replacing the
// file atomically. True when the file was written.
bool writePrefsFile(const char* path, const GGDictionary* values, int scrambleMode);

// The process-wide user preferences ("Prefs.json", plain) and private
// preferences ("Save.dat", scrambled with mode 1), made on first use.
GGUserPrefs* userPrefs();
GGUserPrefs* privatePrefs();
// Drops both process-wide stores unsaved, so the next use makes and loads
// them again (tests, and a data directory that changed).
void discardPrefs();
