// Streams read with pread at entry offset + position, so the handle's own
// file position never matters and nothing here allocates engine objects:
// the sound engine calls these from threads without autorelease pools.
#include "core/GGReadStream.h"

#include "core/GGArchive.h"
#include "core/GGArchiveScramble.h"
#include "core/GGPaths.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

GGStreamOpening openStream(const char* name)
{
    GGStreamOpening opening;
    // The status starts as unusable, so every early return reports failure; only a fully opened
    // stream reaches kArchiveOk.
    opening.status = kArchiveUnusable;
    if (!name)
        return opening;
    auto stream = std::make_unique<GGReadStream>();
    if (usingArchives()) {
        const std::optional<GGPackedEntry> entry = packedEntry(name);
        std::optional<GGOpenedFile> opened = entry ? openForReading(entry->archivePath) : std::nullopt;
        if (!opened)
            return opening;
        stream->file = std::move(opened->handle);
        stream->entryOffset = entry->offset;
        stream->size = entry->size;
        // Archive entries are decoded on each read; a loose file is read as it is, with
        // entryOffset left at 0.
        stream->scrambled = true;
    } else {
        const std::optional<std::string> path = findFilePath(name);
        std::optional<GGOpenedFile> opened = path ? openForReading(path->c_str()) : std::nullopt;
        if (!opened)
            return opening;
        stream->file = std::move(opened->handle);
        stream->size = opened->size;
    }
    opening.status = kArchiveOk;
    opening.size = stream->size;
    opening.stream = std::move(stream);
    return opening;
}

int64_t readStream(GGReadStream& stream, std::span<uint8_t> buffer)
{
    // Clamped at 0 so that a seek past the end reads nothing instead of a negative count; for size
    // 100, position 90 and a 64-byte buffer, 10 bytes are read.
    const int64_t left = std::max<int64_t>(0, stream.size - stream.position);
    const std::span<uint8_t> wanted =
        buffer.first(static_cast<size_t>(std::min<int64_t>(left, buffer.size())));
    if (wanted.empty())
        return 0;
    const int64_t got = readFileAt(stream.file, stream.entryOffset + stream.position, wanted);
    if (got <= 0)
        return got;
    // Decoding gets the entry position of the first byte read, so it must run before position
    // advances.
    if (stream.scrambled)
        scrambleStreamed(wanted.first(static_cast<size_t>(got)), stream.position, stream.size);
    stream.position += got;
    return got;
}

bool seekStream(GGReadStream& stream, int64_t position)
{
    if (position < 0)
        return false;
    // A position past the end is accepted; later reads then return 0.
    stream.position = position;
    return true;
}

void closeStream(std::unique_ptr<GGReadStream> stream) { stream.reset(); }
