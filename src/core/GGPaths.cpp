// Paths and the per-user data directory.
#include "core/GGPaths.h"

#include "core/GGRef.h"
#include "core/GGString.h"

#include <SDL.h>
#include <string>

namespace {

GGRef<GGString> g_dataDirectory;

} // namespace

void setDataDirectory(const char* organisation, const char* application)
{
    char* path = SDL_GetPrefPath(organisation, application);
    if (!path)
        return;
    g_dataDirectory = GGRef<GGString>::adopt(GGString::make(path));
    SDL_free(path);
}

void setDataDirectoryPath(const char* path)
{
    if (!path) {
        g_dataDirectory = nullptr;
        return;
    }
    std::string text(path);
    if (text.empty() || text.back() != '/')
        text.push_back('/');
    g_dataDirectory = GGRef<GGString>::adopt(GGString::make(text));
}

GGString* dataDirectory() { return g_dataDirectory ? stringWithText(g_dataDirectory->text()) : nullptr; }
