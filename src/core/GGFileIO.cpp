// Whole-file writes that never leave a truncated file behind: the bytes go
// to a temporary file beside the target, are flushed to disk, and only then
// renamed over it. A failure at any step removes the temporary file and
// leaves the old file as it was.
#include "core/GGFileIO.h"

#include "core/GGData.h"
#include "core/GGEnvelope.h"
#include "core/GGLog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long g_failAfterBytes = -1;

bool writeAll(int fd, std::span<const uint8_t> bytes)
{
    size_t written = 0;
    size_t limit = bytes.size();
    if (g_failAfterBytes >= 0 && static_cast<size_t>(g_failAfterBytes) < limit)
        limit = static_cast<size_t>(g_failAfterBytes);
    while (written < limit) {
        const ssize_t n = ::write(fd, bytes.data() + written, limit - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    if (limit < bytes.size()) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

mode_t defaultFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void setWriteFailureAfterBytes(long bytes) { g_failAfterBytes = bytes; }

bool writeFile(const char* path, std::span<const uint8_t> bytes, int scrambleMode)
{
    if (!path)
        return false;
    std::vector<uint8_t> wrapped;
    if (scrambleMode != kScrambleNone) {
        if (!isScrambleMode(scrambleMode)) {
            logWarning("Cannot write %s: unknown scramble mode %d", path, scrambleMode);
            return false;
        }
        wrapped = wrapEnvelope(bytes, scrambleMode);
        bytes = wrapped;
    }
    std::string temporary = std::string(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        logWarning("Cannot write %s: %s", path, std::strerror(errno));
        return false;
    }
    struct stat existing {};
    const mode_t mode = ::stat(path, &existing) == 0 ? (existing.st_mode & 07777) : defaultFileMode();
    const bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed || ::rename(temporary.c_str(), path) != 0) {
        const int reason = ok && closed ? errno : savedErrno;
        ::unlink(temporary.c_str());
        logWarning("Cannot write %s: %s", path, std::strerror(reason));
        return false;
    }
    return true;
}

bool writeData(const char* path, const GGData* data, int scrambleMode)
{
    return data && writeFile(path, data->span(), scrambleMode);
}

bool appendToFile(const char* path, std::span<const uint8_t> bytes)
{
    if (!path)
        return false;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

bool fileExists(const char* path)
{
    struct stat status {};
    return path && ::stat(path, &status) == 0;
}

GGData* loadDataFromFile(const char* path, int scrambleMode, int64_t offset, int64_t size)
{
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        logWarning("Can't open file '%s'", path ? path : "");
        return nullptr;
    }
    struct stat status {};
    const int result = ::fstat(fd, &status);
    if (size == -1 && offset == 0) {
        if (result != 0) {
            ::close(fd);
            logWarning("Can't stat (%d) file '%s'", result, path);
            return nullptr;
        }
        size = status.st_size;
    } else if (offset < 0 || size < 0 || ::lseek(fd, offset, SEEK_SET) != offset) {
        ::close(fd);
        logWarning("Can't seek (%d) file '%s'", static_cast<int>(offset), path);
        return nullptr;
    }
    // Offsets and sizes come from outside (archive directories): what the
    // file cannot hold is reported before anything is allocated.
    const int64_t available = result == 0 ? std::max<int64_t>(0, status.st_size - offset) : size;
    if (size > available || size > INT32_MAX) {
        ::close(fd);
        logWarning("GGLoadDataFromFile(%s) wanted %d bytes, got %d bytes.", path, static_cast<int>(size),
                   static_cast<int>(std::min<int64_t>(available, INT32_MAX)));
        return nullptr;
    }
    GGData* data = dataWithLength(static_cast<size_t>(size));
    size_t got = 0;
    while (got < static_cast<size_t>(size)) {
        const ssize_t n = ::read(fd, data->mutableBytes() + got, static_cast<size_t>(size) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got < static_cast<size_t>(size)) {
        logWarning("GGLoadDataFromFile(%s) wanted %d bytes, got %d bytes.", path, static_cast<int>(size),
                   static_cast<int>(got));
        return nullptr;
    }
    if (scrambleMode == kScrambleNone)
        return data;
    const std::optional<std::vector<uint8_t>> text = unwrapEnvelope(data->span(), scrambleMode);
    return text ? dataWithBytes(text->data(), text->size()) : nullptr;
}
