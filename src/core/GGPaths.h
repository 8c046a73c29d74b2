// Paths: the per-user data directory (created through the platform layer),
// the executable directory, the content search paths and the path helpers
// that split names at their last separator and extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class GGArray;
class GGString;

// Asks the platform for the per-user preference folder of the organisation
// and application (creating it; XDG_DATA_HOME is honoured) and keeps it. It
// ends with a separator.
void setDataDirectory(const char* organisation, const char* application);
// A copy of the stored directory, or null before it was set.
GGString* dataDirectory();
// Sets the directory to a given folder, for tools and tests.
void setDataDirectoryPath(const char* path);

// The directory part of argument 0 with a trailing "/"; when argument 0 has
// no directory part (found through PATH) or is null, the platform's idea of
// where the executable lives.
GGString* executableDirectory(const char* argument0);

// The newest path is searched first; a path already in the list is not
// added again. The list is made on first use with the "Resources/" folder
// beside the executable, which is therefore searched last.
void addSearchPath(const char* path);
GGArray* searchPaths();
// Forgets the list, so the next use makes it afresh (tests).
void resetSearchPaths();

// "name.extension" (or the name alone without an extension) when it exists
// as given, else the first search path holding it; null when none does.
GGString* findFile(const char* name, const char* extension);
// The same search for a name that already carries its extension, made
// without engine objects so the stream functions can run it on the sound
// engine's threads.
std::optional<std::string> findFilePath(std::string_view candidate);

// The text after the last "/" or "\", or the whole text.
GGString* lastPathComponent(std::string_view path);
// The text before the last "." of the last component; a component without a
// ".", or whose only "." leads it (".png"), is returned whole.
GGString* deletingPathExtension(std::string_view path);
// The path without its extension followed by extension, which brings its
// own "." (".png").
GGString* replacingPathExtension(std::string_view path, std::string_view extension);
// The suffix goes between the name and its extension: "img.png" with "@2x"
// gives "img@2x.png", "img" gives "img@2x".
GGString* insertingBeforeExtension(std::string_view path, std::string_view suffix);
