// Saved-game files: the byte layout (docs/saves.md), its reader with the
// reasons it refuses a file, and the write and read of a slot file. The
// preamble (magic, version, length and their own checksum) keeps its shape
// in every format version, so any build can tell a newer file from a damaged
// or a truncated one before it believes a single length.
#include "core/GGSaveFile.h"

#include "core/GGEnvelope.h"
#include "core/GGFileIO.h"
#include "core/GGLog.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace {

constexpr std::array<uint8_t, 8> kMagic = {'V', 'E', 'L', 'M', 'S', 'A', 'V', 'E'};
// Magic, format version, file length, then a checksum of those three.
constexpr size_t kPreambleBytes = 20;
constexpr size_t kPreambleCheckedBytes = 16;
// The checksum of everything before it ends the file.
constexpr size_t kChecksumBytes = 4;

enum class Refusal { NotASave, Truncated, ChecksumMismatch, DamagedHeader, LongerThanItsLength, TooLarge };
constexpr std::string_view kRefusalTexts[] = {
    "not a save file",
    "truncated",
    "checksum mismatch",
    "damaged header",
    "longer than its header says",
    "too large for a save file",
};

// The header's texts in file order, each with its limit; the writer and the
// reader walk this one list.
struct TextField {
    std::string GGSaveHeader::*member;
    size_t limit;
    const char* name;
};
constexpr TextField kTextFields[] = {
    {&GGSaveHeader::engineBuild, kSaveIdentityMaxBytes, "engine build"},
    {&GGSaveHeader::gameIdentity, kSaveIdentityMaxBytes, "game identity"},
    {&GGSaveHeader::title, kSaveTitleMaxBytes, "title"},
    {&GGSaveHeader::room, kSaveRoomMaxBytes, "room"},
};
// Every text's length is two bytes, so no limit may pass what they hold.
static_assert(std::ranges::all_of(kTextFields,
                                  [](const TextField& field) { return field.limit <= UINT16_MAX; }));
// The length field is four bytes.
static_assert(kSaveFileMaxBytes <= UINT32_MAX);

uint32_t checksum(std::span<const uint8_t> bytes)
{
    // zlib takes an unsigned int length; every span here is below
    // kSaveFileMaxBytes.
    return static_cast<uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::optional<GGSaveFile> refuse(std::string* reason, std::string text)
{
    if (reason)
        *reason = std::move(text);
    return std::nullopt;
}

std::optional<GGSaveFile> refuse(std::string* reason, Refusal refusal)
{
    return refuse(reason, std::string(kRefusalTexts[static_cast<size_t>(refusal)]));
}

class ByteWriter {
  public:
    explicit ByteWriter(size_t capacity) { m_bytes.reserve(capacity); }

    void unsigned32(uint32_t value) { little(value, 4); }
    void unsigned64(uint64_t value) { little(value, 8); }
    void bytes(std::span<const uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    // Lengths were checked against their limits before the writer started.
    void text(const std::string& text)
    {
        little(text.size(), 2);
        bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    void block(std::span<const uint8_t> block)
    {
        unsigned32(static_cast<uint32_t>(block.size()));
        bytes(block);
    }
    const std::vector<uint8_t>& written() const { return m_bytes; }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

  private:
    void little(uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    std::vector<uint8_t> m_bytes;
};

// Reads little-endian fields from the front of a span. A read that would
// pass the end, or a text over its limit, fails the reader for good and
// gives zero or nothing, so a caller checks ok() once at the end.
class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_rest(bytes) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_rest.empty(); }

    uint64_t little(size_t count)
    {
        const std::span<const uint8_t> field = take(count);
        uint64_t value = 0;
        for (size_t i = 0; i < field.size(); ++i)
            value |= uint64_t{field[i]} << (8 * i);
        return value;
    }
    std::string text(size_t limit)
    {
        const size_t length = little(2);
        if (length > limit)
            m_ok = false;
        const std::span<const uint8_t> bytes = take(m_ok ? length : 0);
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
    std::vector<uint8_t> block()
    {
        const std::span<const uint8_t> bytes = take(little(4));
        return {bytes.begin(), bytes.end()};
    }

  private:
    std::span<const uint8_t> take(size_t count)
    {
        if (!m_ok || count > m_rest.size()) {
            m_ok = false;
            return {};
        }
        const std::span<const uint8_t> taken = m_rest.first(count);
        m_rest = m_rest.subspan(count);
        return taken;
    }

    std::span<const uint8_t> m_rest;
    bool m_ok = true;
};

// The file's size for SAVE, or 0 when it cannot be written.
size_t encodedSize(const GGSaveFile& save)
{
    size_t size = kPreambleBytes + 8 + 8 + 4 + save.body.size() + 4 + save.thumbnail.size() + kChecksumBytes;
    for (const TextField& field : kTextFields)
        size += 2 + (save.header.*field.member).size();
    return size <= kSaveFileMaxBytes ? size : 0;
}

// The name of the first text over its limit, or null.
const char* oversizedText(const GGSaveHeader& header)
{
    for (const TextField& field : kTextFields) {
        if ((header.*field.member).size() > field.limit)
            return field.name;
    }
    return nullptr;
}

// What follows the preamble in format 1; the preamble and both checksums
// were checked already.
std::optional<GGSaveFile> decodeContent(std::span<const uint8_t> content, uint32_t version,
                                        std::string* reason)
{
    ByteReader reader(content);
    GGSaveFile save;
    save.header.formatVersion = version;
    save.header.time = static_cast<int64_t>(reader.little(8));
    save.header.playTime = std::bit_cast<double>(reader.little(8));
    for (const TextField& field : kTextFields)
        save.header.*field.member = reader.text(field.limit);
    save.body = reader.block();
    save.thumbnail = reader.block();
    if (!reader.ok() || !reader.atEnd())
        return refuse(reason, Refusal::DamagedHeader);
    return save;
}

// Makes FOLDER with any folders above it that are missing, and flushes the
// folder that received it so the new name outlives a power loss like the
// files the atomic writer puts in it.
bool makeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return true;
    if (!std::filesystem::create_directories(folder, error) && error) {
        logWarning("Cannot make the folder %s: %s", folder.c_str(), error.message().c_str());
        return false;
    }
    const std::filesystem::path parent = folder.parent_path().empty() ? "." : folder.parent_path();
    const GGFileHandle handle(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle || ::fsync(handle.fd()) != 0) {
        logWarning("Cannot flush the folder %s: %s", parent.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

std::vector<uint8_t> encodeSaveFile(const GGSaveFile& save)
{
    const size_t size = encodedSize(save);
    if (size == 0 || oversizedText(save.header))
        return {};
    ByteWriter out(size);
    out.bytes(kMagic);
    out.unsigned32(kSaveFormatVersion);
    out.unsigned32(static_cast<uint32_t>(size));
    out.unsigned32(checksum(out.written()));
    out.unsigned64(static_cast<uint64_t>(save.header.time));
    out.unsigned64(std::bit_cast<uint64_t>(save.header.playTime));
    for (const TextField& field : kTextFields)
        out.text(save.header.*field.member);
    out.block(save.body);
    out.block(save.thumbnail);
    out.unsigned32(checksum(out.written()));
    return out.take();
}

std::optional<GGSaveFile> decodeSaveFile(std::span<const uint8_t> bytes, std::string* reason)
{
    // A file cut inside the magic is still recognisably a save.
    const size_t magicSeen = std::min(bytes.size(), kMagic.size());
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(magicSeen), kMagic.begin()))
        return refuse(reason, Refusal::NotASave);
    if (bytes.size() < kPreambleBytes)
        return refuse(reason, Refusal::Truncated);
    ByteReader preamble(bytes.subspan(kMagic.size(), kPreambleBytes - kMagic.size()));
    const auto version = static_cast<uint32_t>(preamble.little(4));
    const uint64_t length = preamble.little(4);
    if (preamble.little(4) != checksum(bytes.first(kPreambleCheckedBytes)))
        return refuse(reason, Refusal::ChecksumMismatch);
    // Only now are the version and the length believed.
    if (version > kSaveFormatVersion)
        return refuse(reason, "made by a newer engine (format " + std::to_string(version) + ")");
    if (version == 0 || length < kPreambleBytes + kChecksumBytes || length > kSaveFileMaxBytes)
        return refuse(reason, Refusal::DamagedHeader);
    if (bytes.size() < length)
        return refuse(reason, Refusal::Truncated);
    if (bytes.size() > length)
        return refuse(reason, Refusal::LongerThanItsLength);
    const std::span<const uint8_t> checked = bytes.first(length - kChecksumBytes);
    if (ByteReader(bytes.last(kChecksumBytes)).little(4) != checksum(checked))
        return refuse(reason, Refusal::ChecksumMismatch);
    return decodeContent(checked.subspan(kPreambleBytes), version, reason);
}

bool writeSaveFile(const char* path, const GGSaveFile& save)
{
    if (!path)
        return false;
    if (const char* field = oversizedText(save.header)) {
        logWarning("Cannot save %s: the %s is longer than the save format allows", path, field);
        return false;
    }
    const std::vector<uint8_t> bytes = encodeSaveFile(save);
    if (bytes.empty()) {
        logWarning("Cannot save %s: the save would be larger than %zu bytes", path, kSaveFileMaxBytes);
        return false;
    }
    return makeFolder(std::filesystem::path(path).parent_path()) && writeFile(path, bytes, kScrambleNone);
}

std::optional<GGSaveFile> readSaveFile(const char* path, std::string* reason)
{
    errno = 0;
    const std::optional<GGOpenedFile> file = openForReading(path);
    if (!file && (!path || errno == ENOENT))
        return refuse(reason, "missing");
    if (!file)
        return refuse(reason, std::string("unreadable: ") + std::strerror(errno));
    if (file->size > static_cast<int64_t>(kSaveFileMaxBytes))
        return refuse(reason, Refusal::TooLarge);
    std::vector<uint8_t> bytes(static_cast<size_t>(file->size));
    const int64_t got = readFileAt(file->handle, 0, bytes);
    if (got < 0)
        return refuse(reason, std::string("unreadable: ") + std::strerror(errno));
    // A file that shrank since it was measured reads as what it now holds.
    bytes.resize(static_cast<size_t>(got));
    return decodeSaveFile(bytes, reason);
}
