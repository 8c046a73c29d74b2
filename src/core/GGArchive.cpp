// The archive registry and content loading. Archives are opened once at
// start-up, in order, and later entries replace earlier ones of the same
// lower-case name; after that the registry is only read. Loose files never
// override archive entries: once an archive is open every relative name goes
// to the registry alone.
#include "core/GGArchive.h"

#include "core/GGArchiveScramble.h"
#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGEnvelope.h"
#include "core/GGFileIO.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

// One registered entry. All entries of an archive share its path string.
class DEViraedFile final : public GGObject {
  public:
    // Answers a new object; openArchive hands it straight to setObjectOwned, so the registry holds
    // it.
    static DEViraedFile* make(GGString* archivePath, int64_t offset, int64_t size, int archiveNumber,
                              bool cached)
    {
        return new DEViraedFile(archivePath, offset, size, archiveNumber, cached);
    }
    const char* className() const override { return "DEViraedFile"; }

    const GGString* archivePath() const { return m_archivePath.get(); }
    int64_t offset() const { return m_offset; }
    int64_t size() const { return m_size; }
    int archiveNumber() const { return m_archiveNumber; }
    // True only when the archive was read whole into archiveCopy as it was opened.
    bool isCached() const { return m_cached; }

  private:
    DEViraedFile(GGString* archivePath, int64_t offset, int64_t size, int archiveNumber, bool cached)
        : m_archivePath(archivePath), m_offset(offset), m_size(size), m_archiveNumber(archiveNumber),
          m_cached(cached)
    {
    }

    GGRef<GGString> m_archivePath;
    int64_t m_offset;
    int64_t m_size;
    // The archive's position in opening order, counting from 1.
    int m_archiveNumber;
    bool m_cached;
};

// Everything the content loader remembers between calls. Opened archives
// only add to it; resetArchives puts it back as a fresh process has it.
struct ArchiveState {
    GGRef<GGDictionary> registry;
    // Archives registered so far; any value above 0 sends every relative name to the registry.
    int archiveCount = 0;
    // Where each opened archive was found, in opening order.
    std::vector<std::string> archivePaths;
    GGRef<GGString> identifier;
    // The one archive read whole into memory, when one asked for it.
    GGRef<GGData> archiveCopy;
    GGRef<GGString> language;
    // Chooses among the @4x, @2x and @1x names in resolveScaledVariant; 1 until setDisplayScale is
    // called.
    float displayScale = 1;
};

ArchiveState g_archives;

// Two little-endian 32-bit words: the directory's offset, then its length.
constexpr size_t kHeaderSize = 8;

// Assembled byte by byte, so neither the host's byte order nor alignment matters: bytes 10 00 00
// 00 give 16.
uint32_t readLittle32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The registry key of a name, or nothing for names too long to look up.
std::optional<std::string_view> registryKey(std::string_view name,
                                            std::array<char, kMaxPackedNameLength + 1>& buffer)
{
    // Longer names are refused, which keeps the copy inside buffer.
    if (name.size() > kMaxPackedNameLength)
        return std::nullopt;
    for (size_t i = 0; i < name.size(); ++i)
        buffer[i] = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    // The view points into buffer, so it is good only while that buffer lives and until it is
    // reused.
    return std::string_view(buffer.data(), name.size());
}

const DEViraedFile* registeredEntry(std::string_view name)
{
    std::array<char, kMaxPackedNameLength + 1> buffer;
    const std::optional<std::string_view> key = registryKey(name, buffer);
    if (!g_archives.registry || !key)
        return nullptr;
    // Only DEViraedFile objects are ever stored in the registry, which is what makes the cast
    // hold.
    return static_cast<const DEViraedFile*>(g_archives.registry->objectFor(*key));
}

struct Directory {
    int status = kArchiveUnusable;
    // Where the archive was found; the name as given when it was not.
    GGRef<GGString> path;
    GGRef<GGDictionary> tree;
};

Directory readDirectory(const char* name)
{
    Directory directory;
    // A name the search paths do not find is tried as given.
    GGString* found = findFile(name, nullptr);
    directory.path = GGRef<GGString>::retain(found ? found : stringWithText(name));
    // Only the header is read first; a failed read leaves the status kArchiveUnusable.
    const GGData* header = loadDataFromFile(directory.path->text(), kScrambleNone, 0, kHeaderSize);
    if (!header)
        return directory;
    // From here on the file exists, so a failure means its directory could not be read or parsed.
    directory.status = kArchiveBadDirectory;
    GGData* bytes = loadDataFromFile(directory.path->text(), kScrambleNone, readLittle32(header->bytes()),
                                     readLittle32(header->bytes() + 4));
    if (!bytes)
        return directory;
    // The directory is descrambled in place, and it counts only if it parses to a dictionary.
    descrambleWholeBuffer({bytes->mutableBytes(), static_cast<size_t>(bytes->length())});
    directory.tree = GGRef<GGDictionary>::retain(asDictionary(parseBinaryValue(bytes->span(), nullptr)));
    if (directory.tree)
        directory.status = kArchiveOk;
    return directory;
}

struct Entry {
    GGRef<GGString> name;
    int64_t offset;
    int64_t size;
};

// The named entries of a directory, or nothing (with the error) when the
// list is missing or empty or an entry does not lie inside the file: offsets
// and sizes are outside bytes, checked here once so no read has to guess.
std::optional<std::vector<Entry>> directoryEntries(const Directory& directory, const char* name)
{
    const GGArray* files = directory.tree->getArray("files", nullptr);
    std::error_code failed;
    const uintmax_t fileSize = std::filesystem::file_size(directory.path->text(), failed);
    // A missing or empty "files" list, or a file size that cannot be read, makes the whole archive
    // unusable.
    bool usable = files && files->count() > 0 && !failed;
    std::vector<Entry> entries;
    for (int32_t i = 0; usable && i < files->count(); ++i) {
        const GGDictionary* file = asDictionary(files->objectAt(i));
        GGString* fileName = file ? file->getString("filename", nullptr) : nullptr;
        // Items without a "filename" string are skipped without failing the archive.
        if (!fileName)
            continue;
        const int64_t offset = file->getInt("offset", -1);
        const int64_t size = file->getInt("size", -1);
        // An entry must fit in the file: offset 100 and size 50 need at least 150 bytes, and a
        // missing offset or size reads as -1 and fails; one bad entry ends the loop and fails the
        // whole archive.
        usable = offset >= 0 && size >= 0 && static_cast<uintmax_t>(offset + size) <= fileSize;
        entries.push_back({.name = GGRef<GGString>::retain(fileName), .offset = offset, .size = size});
    }
    if (!usable) {
        logError("Can't load devira %s.", name);
        return std::nullopt;
    }
    return entries;
}

GGData* loadPackedFile(const char* name)
{
    const DEViraedFile* entry = registeredEntry(name);
    if (!entry) {
        logError("Packed file %s not found.", name);
        return nullptr;
    }
    GGData* data = nullptr;
    // A cached entry is copied out of the in-memory archive after a bounds check against its
    // length; any other entry is read from its archive file at its offset.
    if (entry->isCached() && g_archives.archiveCopy) {
        if (entry->offset() + entry->size() <= g_archives.archiveCopy->length())
            data = dataWithBytes(g_archives.archiveCopy->bytes() + entry->offset(),
                                 static_cast<size_t>(entry->size()));
    } else {
        data = loadDataFromFile(entry->archivePath()->text(), kScrambleNone, entry->offset(), entry->size());
    }
    if (!data) {
        logError("Packed file %s not found.", entry->archivePath()->text());
        return nullptr;
    }
    // Whichever way the bytes came, they are descrambled whole before the caller sees them.
    descrambleWholeBuffer({data->mutableBytes(), static_cast<size_t>(data->length())});
    return data;
}

// A leading slash or a colon as second character, such as "/tmp/a" or "C:/a"; a name of one
// character never counts.
bool isAbsoluteName(std::string_view name) { return name.size() >= 2 && (name[0] == '/' || name[1] == ':'); }

// Example: replacing "_en." by "_fr." turns "menu_en.json" into "menu_fr.json"; every occurrence
// is replaced, left to right.
std::string replacingAll(std::string_view text, std::string_view pattern, std::string_view replacement)
{
    std::string result;
    size_t from = 0;
    for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + pattern.size();
    }
    result.append(text.substr(from));
    return result;
}

} // namespace

int openArchive(const char* name, GGArchiveLogging logging, GGArchiveCaching caching)
{
    if (!name)
        return kArchiveNullName;
    // The directory tree is garbage once its entries are registered.
    const GGPoolScope pool;
    const Directory directory = readDirectory(name);
    if (directory.status != kArchiveOk)
        return directory.status;
    // A later archive's guid replaces an earlier one's; an archive without a guid keeps the
    // identifier already held.
    if (GGString* identifier = directory.tree->getString("guid", nullptr))
        g_archives.identifier = GGRef<GGString>::retain(identifier);
    const std::optional<std::vector<Entry>> entries = directoryEntries(directory, name);
    if (!entries)
        return kArchiveUnusable;
    // The count rises only after the directory and every entry passed their checks, so a rejected
    // archive never switches lookups over to archives.
    const int number = ++g_archives.archiveCount;
    g_archives.archivePaths.emplace_back(directory.path->view());
    bool cached = false;
    if (caching == GGArchiveCaching::InMemory) {
        // Only the first archive asked to be cached gets a copy; later ones get a warning and stay
        // uncached.
        if (g_archives.archiveCopy) {
            logWarning("Trying to cache multi packfiles.");
        } else {
            // Entries count as cached only when the copy was really read, so
            // a later archive's copy is never taken for this one's.
            g_archives.archiveCopy =
                GGRef<GGData>::retain(loadDataFromFile(directory.path->text(), kScrambleNone, 0, -1));
            cached = static_cast<bool>(g_archives.archiveCopy);
        }
    }
    // The registry is made by the first archive that gets this far.
    if (!g_archives.registry)
        g_archives.registry = GGRef<GGDictionary>::adopt(GGDictionary::make());
    std::array<char, kMaxPackedNameLength + 1> buffer;
    for (const Entry& entry : *entries) {
        const std::optional<std::string_view> key = registryKey(entry.name->view(), buffer);
        // Over-long names are skipped, since registeredEntry could never look them up anyway.
        if (!key)
            continue;
        if (logging == GGArchiveLogging::Trace) {
            const std::string text(*key);
            logTrace(g_archives.registry->objectFor(*key) ? "Updating packed file %s"
                                                          : "Adding packed file %s",
                     text.c_str());
        }
        // Setting an existing key replaces its entry, which is how a later archive's entry
        // overrides an earlier one of the same lower-case name.
        g_archives.registry->setObjectOwned(
            *key, DEViraedFile::make(directory.path.get(), entry.offset, entry.size, number, cached));
    }
    return kArchiveOk;
}

bool usingArchives() { return g_archives.archiveCount > 0; }

std::string contentLocations()
{
    std::vector<std::string_view> places;
    if (usingArchives()) {
        // Archive paths in opening order, otherwise the loose-file search paths, giving text such
        // as "the folders /g/Scripts/, /g/Sounds/".
        places.assign(g_archives.archivePaths.begin(), g_archives.archivePaths.end());
    } else {
        for (const GGObject* path : *searchPaths())
            places.push_back(static_cast<const GGString*>(path)->view());
    }
    std::string text = usingArchives() ? "the archives " : "the folders ";
    for (size_t i = 0; i < places.size(); ++i)
        text.append(i == 0 ? "" : ", ").append(places[i]);
    return text;
}

GGString* archiveIdentifier() { return g_archives.identifier.get(); }

std::optional<GGPackedEntry> packedEntry(std::string_view name)
{
    const DEViraedFile* entry = registeredEntry(name);
    if (!entry)
        return std::nullopt;
    return GGPackedEntry{.archivePath = entry->archivePath()->text(),
                         .offset = entry->offset(),
                         .size = entry->size(),
                         .archiveNumber = entry->archiveNumber()};
}

// The same reading and checks as openArchive, but nothing is registered and no state changes, so
// an archive can be inspected without being used.
GGArchiveListing listArchive(const char* name)
{
    GGArchiveListing listing;
    if (!name) {
        listing.status = kArchiveNullName;
        return listing;
    }
    const GGPoolScope pool;
    const Directory directory = readDirectory(name);
    listing.status = directory.status;
    if (directory.status != kArchiveOk)
        return listing;
    const std::optional<std::vector<Entry>> entries = directoryEntries(directory, name);
    if (!entries) {
        listing.status = kArchiveUnusable;
        return listing;
    }
    for (const Entry& entry : *entries)
        listing.entries.push_back(
            {.name = std::string(entry.name->view()), .offset = entry.offset, .size = entry.size});
    return listing;
}

GGData* loadFile(const char* name, GGLanguageLookup lookup)
{
    if (!name)
        return nullptr;
    // Only names containing "_en." get a variant, and only once a language is set: with language
    // "de", "intro_en.txt" is tried first as "intro_de.txt".
    if (lookup == GGLanguageLookup::Variant && g_archives.language && std::strstr(name, "_en.")) {
        const std::string variant =
            replacingAll(name, "_en.", "_" + std::string(g_archives.language->view()) + ".");
        // With archives the variant is used only when registered, else the English name; with
        // loose files the variant is tried and a failed load falls through to the plain name
        // below.
        if (usingArchives())
            return loadFile(contentExists(variant.c_str()) ? variant.c_str() : name,
                            GGLanguageLookup::AsNamed);
        if (GGData* data = loadFile(variant.c_str(), GGLanguageLookup::AsNamed))
            return data;
    }
    // Absolute names bypass both the archives and the search paths.
    if (isAbsoluteName(name))
        return loadDataFromFile(name, kScrambleNone, 0, -1);
    if (usingArchives())
        return loadPackedFile(name);
    // A name the search paths do not find gives null without a log message, unlike a missing
    // packed file.
    const std::optional<std::string> path = findFilePath(name);
    return path ? loadDataFromFile(path->c_str(), kScrambleNone, 0, -1) : nullptr;
}

GGString* loadText(const char* name)
{
    const GGData* data = loadFile(name);
    return data ? stringWithData(data) : nullptr;
}

bool contentExists(const char* name)
{
    if (!name)
        return false;
    return usingArchives() ? registeredEntry(name) != nullptr : findFilePath(name).has_value();
}

GGObject* dictionaryFromArchive(const char* name, GGDictionary* defines)
{
    const GGData* data = loadFile(name);
    // Cleared first, so a message found afterwards is about this file.
    clearLastParseError();
    GGObject* value = data ? parseData(data, defines) : nullptr;
    if (!value) {
        const GGString* reason = lastParseError();
        logError("Failed to create GGDictionary from packed file %s (%s)", name ? name : "",
                 reason ? reason->text() : "");
    }
    return value;
}

GGScaledVariant resolveScaledVariant(const char* name, const char* extension)
{
    if (!name)
        return {};
    // The extension, when given, is swapped in before any scale suffix is tried.
    GGString* candidate = extension ? replacingPathExtension(name, extension) : stringWithText(name);
    // A name already containing "@" gets no variant and resolves to the empty result.
    if (candidate->view().find('@') != std::string_view::npos)
        return {};
    struct Variant {
        float aboveDisplayScale;
        const char* suffix;
        float scale;
    };
    // The candidate itself is the last row: no suffix.
    constexpr float kAlways = std::numeric_limits<float>::lowest();
    constexpr Variant kVariants[] = {{2, "@4x", 4}, {1, "@2x", 2}, {kAlways, "@1x", 1}, {kAlways, "", 1}};
    for (const Variant& variant : kVariants) {
        if (g_archives.displayScale <= variant.aboveDisplayScale)
            continue;
        GGString* scaled = insertingBeforeExtension(candidate->view(), variant.suffix);
        if (contentExists(scaled->text()))
            return {.name = scaled, .scale = variant.scale};
    }
    return {};
}

void setCurrentLanguage(const char* code)
{
    // A null or empty code clears the language, which turns off variant lookup in loadFile.
    g_archives.language = code && *code ? GGRef<GGString>::adopt(GGString::make(code)) : nullptr;
}

GGString* currentLanguage() { return g_archives.language.get(); }

void setDisplayScale(float scale) { g_archives.displayScale = scale; }

float displayScale() { return g_archives.displayScale; }

// Every field goes back to its default, including archive count 0 and display scale 1, so later
// loads use the search paths again.
void resetArchives() { g_archives = {}; }
