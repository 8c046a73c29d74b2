// Whole-file writes that never leave a truncated file behind: the bytes go
// to a temporary file beside the target, are flushed to disk, and only then
// renamed over it. A failure at any step removes the temporary file and
// leaves the old file as it was.
#include "core/GGFileIO.h"

#include "core/GGLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

bool writeFile(const char* path, std::span<const uint8_t> bytes, int scrambleKey)
{
    if (!path)
        return false;
    if (scrambleKey != 0) {
        logError("Cannot write %s: scrambled stores are not available in this build", path);
        return false;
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
