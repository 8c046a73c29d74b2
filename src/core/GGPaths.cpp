// Paths and the per-user data directory, the executable directory, the
// search-path list and the path helpers. Both "/" and "\" count as
// separators in the helpers, since content names written on other systems
// carry either.
#include "core/GGPaths.h"

#include "core/GGArray.h"
#include "core/GGFileIO.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <SDL.h>
#include <string>

namespace {

struct PathState {
    // Ends with a separator; null until set.
    GGRef<GGString> dataDirectory;
    // Newest first; made on first use.
    GGRef<GGArray> searchPaths;
};

PathState g_paths;

constexpr std::string_view kSeparators = "/\\";

// Index of the "." that starts the extension of the last component, or the
// length when there is none.
size_t extensionStart(std::string_view path)
{
    const size_t separator = path.find_last_of(kSeparators);
    const size_t componentStart = separator == std::string_view::npos ? 0 : separator + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot <= componentStart)
        return path.size();
    return dot;
}

// The exact bytes of the view: the view need not end in a NUL, and an empty
// view is the empty string.
GGString* stringFromView(std::string_view text)
{
    return text.empty() ? emptyString() : madeByFactory(GGString::make(text));
}

} // namespace

void setDataDirectory(const char* organisation, const char* application)
{
    char* path = SDL_GetPrefPath(organisation, application);
    if (!path)
        return;
    g_paths.dataDirectory = GGRef<GGString>::adopt(GGString::make(path));
    SDL_free(path);
}

void setDataDirectoryPath(const char* path)
{
    if (!path) {
        g_paths.dataDirectory = nullptr;
        return;
    }
    std::string text(path);
    if (text.empty() || text.back() != '/')
        text.push_back('/');
    g_paths.dataDirectory = GGRef<GGString>::adopt(GGString::make(text));
}

GGString* dataDirectory()
{
    return g_paths.dataDirectory ? stringWithText(g_paths.dataDirectory->text()) : nullptr;
}

GGString* executableDirectory(const char* argument0)
{
    const std::string_view given = argument0 ? argument0 : "";
    const size_t separator = given.find_last_of('/');
    if (separator != std::string_view::npos)
        return stringFromView(given.substr(0, separator + 1));
    char* base = SDL_GetBasePath();
    GGString* directory = stringWithText(base ? base : "./");
    SDL_free(base);
    return directory;
}

GGArray* searchPaths()
{
    if (!g_paths.searchPaths) {
        g_paths.searchPaths = GGRef<GGArray>::adopt(GGArray::make());
        g_paths.searchPaths->appendOwned(
            GGString::make(std::string(executableDirectory(nullptr)->view()) + "Resources/"));
    }
    return g_paths.searchPaths.get();
}

void addSearchPath(const char* path)
{
    if (!path)
        return;
    GGArray* paths = searchPaths();
    for (GGObject* known : *paths) {
        if (static_cast<GGString*>(known)->isEqualToText(path))
            return;
    }
    paths->insertAt(0, stringWithText(path));
}

void resetSearchPaths() { g_paths.searchPaths = nullptr; }

std::optional<std::string> findFilePath(std::string_view candidate)
{
    std::string path(candidate);
    if (fileExists(path.c_str()))
        return path;
    for (GGObject* directory : *searchPaths()) {
        path.assign(static_cast<GGString*>(directory)->view());
        path += '/';
        path += candidate;
        if (fileExists(path.c_str()))
            return path;
    }
    return std::nullopt;
}

GGString* findFile(const char* name, const char* extension)
{
    if (!name)
        return nullptr;
    const std::string candidate = extension ? std::string(name) + "." + extension : std::string(name);
    const std::optional<std::string> path = findFilePath(candidate);
    return path ? stringFromView(*path) : nullptr;
}

GGString* lastPathComponent(std::string_view path)
{
    const size_t separator = path.find_last_of(kSeparators);
    return stringFromView(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

GGString* deletingPathExtension(std::string_view path)
{
    return stringFromView(path.substr(0, extensionStart(path)));
}

GGString* replacingPathExtension(std::string_view path, std::string_view extension)
{
    std::string result(path.substr(0, extensionStart(path)));
    result += extension;
    return stringFromView(result);
}

GGString* insertingBeforeExtension(std::string_view path, std::string_view suffix)
{
    const size_t start = extensionStart(path);
    std::string result(path.substr(0, start));
    result += suffix;
    result += path.substr(start);
    return stringFromView(result);
}
