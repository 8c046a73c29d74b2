// Paths: the per-user data directory (created through the platform layer),
// and, with the packed-archive work, the executable directory, the search
// paths and the path helpers.
#pragma once

class GGString;

// Asks the platform for the per-user preference folder of the organisation
// and application (creating it; XDG_DATA_HOME is honoured) and keeps it. It
// ends with a separator.
void setDataDirectory(const char* organisation, const char* application);
// A copy of the stored directory, or null before it was set.
GGString* dataDirectory();
// Sets the directory to a given folder, for tools and tests.
void setDataDirectoryPath(const char* path);
