// A scratch per-user data folder for the life of a test: the preference
// stores and anything else written to the data directory land there, never
// in the user's own folder, and the stores are loaded afresh on both ends.
#pragma once

#include "core/GGPaths.h"
#include "core/GGUserPrefs.h"
#include "core/ScratchFolder.h"

class ScratchDataDirectory {
  public:
    ScratchDataDirectory()
    {
        if (m_folder.made())
            setDataDirectoryPath(m_folder.path().c_str());
        discardPrefs();
    }
    ~ScratchDataDirectory()
    {
        discardPrefs();
        setDataDirectoryPath(nullptr);
    }
    ScratchDataDirectory(const ScratchDataDirectory&) = delete;
    ScratchDataDirectory& operator=(const ScratchDataDirectory&) = delete;

    bool made() const { return m_folder.made(); }
    const ScratchFolder& folder() const { return m_folder; }

  private:
    ScratchFolder m_folder;
};
