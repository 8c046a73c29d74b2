// Writes packed archives: the header, each entry scrambled in the form its
// name calls for, then the scrambled directory. Entries go to disk as they
// are added, so packing needs memory for one entry at a time; the archive
// replaces its target only when finish() succeeds.
#pragma once

#include "core/GGFileIO.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class GGArchiveWriter {
  public:
    explicit GGArchiveWriter(const char* path);

    // Refuses an empty name, one longer than archive lookups can find, one
    // already added in any case, and an archive that would pass 2 GiB (the
    // directory holds 32-bit numbers).
    [[nodiscard]] bool addEntry(std::string_view name, std::span<const uint8_t> bytes);
    // Writes the directory (with "guid" when one is given) and the header,
    // and moves the archive into place.
    [[nodiscard]] bool finish(const char* guid);
    // Why the last call failed; right after construction, empty unless the
    // archive could not be created. A refused entry leaves the writer usable.
    const std::string& error() const { return m_error; }

  private:
    struct Entry {
        std::string name;
        int64_t offset;
        int64_t size;
    };

    bool fail(std::string message);
    bool failWrite();

    std::string m_path;
    GGAtomicFile m_file;
    std::vector<Entry> m_entries;
    // Lower-case name to the name first added under it.
    std::unordered_map<std::string, std::string> m_names;
    int64_t m_end;
    std::vector<uint8_t> m_scratch;
    std::string m_error;
};
