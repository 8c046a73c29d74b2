// Content by name: packed archives (the registry of their entries, the
// in-memory copy, language variants and scaled variants) and, without
// archives, loose files found through the search paths. The on-disk layout
// is described in docs/archives.md; the writer is GGArchiveWriter.h and the
// read streams for sound banks are GGReadStream.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GGData;
class GGDictionary;
class GGObject;
class GGString;

// Results of openArchive and openStream.
enum GGArchiveStatus : int {
    kArchiveOk = 0,
    // The directory could not be read or is not a binary value tree.
    kArchiveBadDirectory = -1,
    // No archive (or entry) to open, or its "files" list is missing, empty or
    // points outside the file.
    kArchiveUnusable = -101,
    kArchiveNullName = -302,
};

enum class GGArchiveLogging { Quiet, Trace };
enum class GGArchiveCaching { OnDisk, InMemory };
// Whether loadFile may substitute the current language's variant of a name.
enum class GGLanguageLookup { Variant, AsNamed };

// Registry names are looked up lower-cased in a 256-byte buffer, so longer
// names are never found.
constexpr size_t kMaxPackedNameLength = 255;

// Reads the archive's directory (found through findFile) and registers its
// entries under their lower-case names, replacing entries of earlier
// archives. Every entry must lie inside the file, or the archive is refused
// as a whole and the registry stays as it was.
int openArchive(const char* name, GGArchiveLogging logging, GGArchiveCaching caching);
bool usingArchives();
// Where content is looked for, for messages about a file that was not
// found: "the archives A, B" once archives are open, else "the folders X, Y"
// (the search paths, newest first).
std::string contentLocations();
// The "guid" of the last archive that had one, or null.
GGString* archiveIdentifier();

// The bytes of a content file: the language variant when there is one, an
// absolute path read directly, then the registry when archives are open,
// else the search paths. Null when nothing is found (an error with archives).
GGData* loadFile(const char* name, GGLanguageLookup lookup = GGLanguageLookup::Variant);
GGString* loadText(const char* name);
bool contentExists(const char* name);
// loadFile then parseData; an error names the file and the parse error.
GGObject* dictionaryFromArchive(const char* name, GGDictionary* defines);

struct GGScaledVariant {
    GGString* name = nullptr;
    float scale = 1;
};
// The best existing "@4x", "@2x" or "@1x" variant for the display scale, or
// the name itself; with an extension (".png") the name's own is replaced
// first. A name that already holds "@" is left unresolved (null name).
GGScaledVariant resolveScaledVariant(const char* name, const char* extension);

// The language code that "_en." in names is replaced with; null or "" for
// none.
void setCurrentLanguage(const char* code);
GGString* currentLanguage();
// Set by the application shell; 1 until then.
void setDisplayScale(float scale);
float displayScale();

// Where a registered entry's bytes are. The archive path lives as long as
// the registry; the lookup makes no engine objects, so other threads may
// call it once start-up is done.
struct GGPackedEntry {
    const char* archivePath;
    int64_t offset;
    int64_t size;
    // 1 for the first archive opened, 2 for the second, ...
    int archiveNumber;
};
std::optional<GGPackedEntry> packedEntry(std::string_view name);

// The directory of one archive in its own order and case, without touching
// the registry: for tools. The status and messages are openArchive's.
struct GGArchiveEntryInfo {
    std::string name;
    int64_t offset;
    int64_t size;
};
struct GGArchiveListing {
    int status = kArchiveUnusable;
    std::vector<GGArchiveEntryInfo> entries;
};
GGArchiveListing listArchive(const char* name);

// Forgets every archive, the in-memory copy, the identifier, the language
// and the display scale (tests).
void resetArchives();
