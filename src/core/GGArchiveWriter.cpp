// The archive writer. Offsets and sizes are stored as the directory's 32-bit
// integers, so an archive is kept below 2 GiB as a whole.
#include "core/GGArchiveWriter.h"

#include "core/GGArchive.h"
#include "core/GGArchiveScramble.h"
#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "core/GGNumber.h"
#include "core/GGString.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// The header is two little-endian 32-bit numbers, the directory's offset and its size; it starts
// as zeros and is filled in by finish.
constexpr int64_t kHeaderSize = 8;
// INT32_MAX, so every offset and size fits the directory's 32-bit integer fields.
constexpr int64_t kMaxArchiveSize = INT32_MAX;

// Folds only ASCII A to Z, so two names that differ only in other bytes stay distinct keys.
std::string lowerCased(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

void putLittle32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

// m_end starts past the header, so the first entry's offset is 8; a failed placeholder write
// leaves m_error set and later calls fail.
GGArchiveWriter::GGArchiveWriter(const char* path)
    : m_path(path ? path : ""), m_file(path), m_end(kHeaderSize)
{
    // The header is written last, once the directory's place is known.
    const std::array<uint8_t, kHeaderSize> placeholder{};
    if (!m_file.write(placeholder))
        failWrite();
}

bool GGArchiveWriter::fail(std::string message)
{
    m_error = std::move(message);
    return false;
}

bool GGArchiveWriter::failWrite()
{
    return fail("cannot write " + m_path + ": " + std::strerror(m_file.error()));
}

bool GGArchiveWriter::addEntry(std::string_view name, std::span<const uint8_t> bytes)
{
    if (!m_file.isOpen() || m_file.error() != 0)
        return failWrite();
    if (name.empty())
        return fail("an entry needs a name");
    if (name.size() > kMaxPackedNameLength)
        return fail("the entry name '" + std::string(name) + "' is longer than " +
                    std::to_string(kMaxPackedNameLength) + " bytes");
    // try_emplace keeps the spelling first added under a lower-case key, which tells an exact
    // repeat apart from a case-only clash in the messages below.
    const auto [known, added] = m_names.try_emplace(lowerCased(name), name);
    if (!added && known->second == name)
        return fail("the archive already holds an entry named '" + known->second + "'");
    if (!added)
        return fail("the entry name '" + std::string(name) + "' is taken by '" + known->second +
                    "' (names are looked up in lower case)");
    const int64_t size = static_cast<int64_t>(bytes.size());
    // Written as a subtraction so m_end + size cannot overflow; with m_end at 8, an entry may hold
    // up to INT32_MAX - 8 bytes. Erasing the name lets a refused entry be added again later.
    if (size > kMaxArchiveSize - m_end) {
        m_names.erase(known);
        return fail("the archive would pass 2 GiB with '" + std::string(name) + "'");
    }
    // The input is const and scrambling works in place, hence the copy; the whole entry is one
    // buffer, so the streaming form is keyed from position 0 with the entry's full size.
    m_scratch.assign(bytes.begin(), bytes.end());
    if (scrambleFormForEntry(name) == GGScrambleForm::Streaming)
        scrambleStreamed(m_scratch, 0, size);
    else
        scrambleWholeBuffer(m_scratch);
    if (!m_file.write(m_scratch))
        return failWrite();
    // The file is written in sequence, so the bytes just written begin at the old m_end.
    m_entries.push_back({.name = std::string(name), .offset = m_end, .size = size});
    m_end += size;
    return true;
}

bool GGArchiveWriter::finish(const char* guid)
{
    if (!m_file.isOpen() || m_file.error() != 0)
        return failWrite();
    const GGPoolScope pool;
    GGArray* files = GGArray::make();
    GGDictionary* directory = dictionary();
    directory->setObjectOwned("files", files);
    for (const Entry& entry : m_entries) {
        GGDictionary* file = GGDictionary::make();
        file->setObjectOwned("filename", GGString::make(entry.name));
        // These casts fit because addEntry kept every offset + size within INT32_MAX.
        file->setInt("offset", static_cast<int32_t>(entry.offset));
        file->setInt("size", static_cast<int32_t>(entry.size));
        files->appendOwned(file);
    }
    if (guid)
        directory->setObjectOwned("guid", GGString::make(guid));
    const GGData* binary = binaryForDictionary(directory);
    if (!binary)
        return fail("cannot form the directory of " + m_path);
    const int64_t directorySize = binary->length();
    // The directory goes right after the last entry, so it gets the same 2 GiB check.
    if (directorySize > kMaxArchiveSize - m_end)
        return fail("the archive would pass 2 GiB with its directory");
    m_scratch.assign(binary->span().begin(), binary->span().end());
    scrambleWholeBuffer(m_scratch);
    std::array<uint8_t, kHeaderSize> header{};
    // m_end is now the directory's offset, since the directory is appended at that point.
    putLittle32(header.data(), static_cast<uint32_t>(m_end));
    putLittle32(header.data() + 4, static_cast<uint32_t>(directorySize));
    // The directory is appended first, then the placeholder at 0 is overwritten, and only then is
    // the file committed; a failure at any step reports the file's error.
    if (!m_file.write(m_scratch) || !m_file.writeAt(0, header) || !m_file.commit())
        return failWrite();
    return true;
}
