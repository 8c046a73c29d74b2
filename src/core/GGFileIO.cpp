// Raw file reads and writes. Whole-file writes never leave a truncated file
// behind: the bytes go to a temporary file beside the target, are flushed to
// disk, and only then renamed over it, and the folder is flushed so the
// rename is on disk too. A failure at any step removes the temporary file and
// leaves the old file as it was.
#include "core/GGFileIO.h"

#include "core/GGData.h"
#include "core/GGEnvelope.h"
#include "core/GGLog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

long g_failAfterBytes = -1;
int g_unnamedRefusal = 0;
// Set once naming an unnamed temporary has failed (a sandbox that forbids
// linking through /proc, say): later writers go straight to named ones.
bool g_unnamedNamingBroken = false;
// Stands in for a failure of the naming step (tests).
int g_namingRefusal = 0;
int (*g_folderSyncHook)(int folderFd) = nullptr;

// A named temporary is PATH + "." + this many characters of the alphabet
// below, the shape mkstemp gives; naming an unnamed one uses the same shape
// so the start-up sweep also finds what a kill between naming and renaming
// leaves.
constexpr size_t kTemporarySuffixLength = 6;
constexpr std::string_view kTemporaryAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A writer finishes in well under this; an older temporary belongs to a
// writer that died.
constexpr time_t kStaleTemporarySeconds = 10 * 60;
// Tries at a free name before giving up, as mkstemp does.
constexpr int kNamingAttempts = 100;

// Writes at the file position (offset -1) or at offset.
bool writeAll(int fd, std::span<const uint8_t> bytes, int64_t offset)
{
    size_t written = 0;
    size_t limit = bytes.size();
    if (g_failAfterBytes >= 0 && static_cast<size_t>(g_failAfterBytes) < limit)
        limit = static_cast<size_t>(g_failAfterBytes);
    while (written < limit) {
        const uint8_t* from = bytes.data() + written;
        const ssize_t n = offset < 0
                              ? ::write(fd, from, limit - written)
                              : ::pwrite(fd, from, limit - written, offset + static_cast<int64_t>(written));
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

bool isTemporaryName(std::string_view name, std::string_view target)
{
    if (name.size() != target.size() + 1 + kTemporarySuffixLength || !name.starts_with(target) ||
        name[target.size()] != '.')
        return false;
    const std::string_view suffix = name.substr(target.size() + 1);
    return suffix.find_first_not_of(kTemporaryAlphabet) == std::string_view::npos;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Removes the temporaries of TARGET in FOLDER that killed writers left.
// Only regular files old enough to be nobody's work in progress go.
void removeStaleTemporaries(const std::string& folder, std::string_view target)
{
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
    if (!directory)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(directory.get())) {
        if (!isTemporaryName(entry->d_name, target))
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(directory.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && now - status.st_mtime > kStaleTemporarySeconds)
            ::unlinkat(::dirfd(directory.get()), entry->d_name, 0);
    }
}

// PATH + "." + random characters of the temporary alphabet; nothing when
// the kernel gives no random bytes.
std::optional<std::string> randomTemporaryName(const std::string& path)
{
    std::array<uint8_t, kTemporarySuffixLength> noise{};
    if (::getrandom(noise.data(), noise.size(), 0) != static_cast<ssize_t>(noise.size()))
        return std::nullopt;
    std::string name = path + ".";
    for (const uint8_t byte : noise)
        name.push_back(kTemporaryAlphabet[byte % kTemporaryAlphabet.size()]);
    return name;
}

} // namespace

void setWriteFailureAfterBytes(long bytes) { g_failAfterBytes = bytes; }

void setUnnamedTemporaryRefusal(int error) { g_unnamedRefusal = error; }

void setUnnamedNamingRefusal(int error)
{
    g_namingRefusal = error;
    g_unnamedNamingBroken = false;
}

void setFolderSyncHook(int (*hook)(int folderFd)) { g_folderSyncHook = hook; }

GGFileHandle::GGFileHandle(GGFileHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

GGFileHandle& GGFileHandle::operator=(GGFileHandle&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool GGFileHandle::close() { return m_fd < 0 || ::close(std::exchange(m_fd, -1)) == 0; }

std::optional<GGOpenedFile> openForReading(const char* path)
{
    GGFileHandle file(path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1);
    struct stat status {};
    if (!file || ::fstat(file.fd(), &status) != 0)
        return std::nullopt;
    return GGOpenedFile{.handle = std::move(file), .size = static_cast<int64_t>(status.st_size)};
}

int64_t readFileAt(const GGFileHandle& file, int64_t offset, std::span<uint8_t> buffer)
{
    size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n =
            ::pread(file.fd(), buffer.data() + got, buffer.size() - got, offset + static_cast<int64_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

GGAtomicFile::GGAtomicFile(const char* path)
{
    if (!path) {
        m_error = EINVAL;
        return;
    }
    m_path = path;
    const size_t slash = m_path.rfind('/');
    m_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
    removeStaleTemporaries(m_folder,
                           std::string_view(m_path).substr(slash == std::string::npos ? 0 : slash + 1));
    struct stat existing {};
    const mode_t mode = ::stat(path, &existing) == 0 ? (existing.st_mode & 07777) : defaultFileMode();
    if (!openUnnamed(mode) && !openNamed()) {
        m_error = errno;
        return;
    }
    if (::fchmod(m_file.fd(), mode) != 0)
        fail();
}

GGAtomicFile::~GGAtomicFile()
{
    m_file.close();
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

// An unnamed file in the target's folder, which the kernel drops with the
// last descriptor. It gets its name through /proc at commit, so it is only
// used where that is mounted.
bool GGAtomicFile::openUnnamed(mode_t mode)
{
    if (g_unnamedRefusal != 0) {
        errno = g_unnamedRefusal;
        return false;
    }
    if (g_unnamedNamingBroken || ::access("/proc/self/fd", F_OK) != 0)
        return false;
    // Readable, so its bytes can be copied to a named temporary when naming
    // it fails.
    m_file = GGFileHandle(::open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    return static_cast<bool>(m_file);
}

bool GGAtomicFile::openNamed()
{
    m_temporary = m_path + ".XXXXXX";
    m_file = GGFileHandle(::mkstemp(m_temporary.data()));
    if (!m_file)
        m_temporary.clear();
    return static_cast<bool>(m_file);
}

// Links the unnamed file under a fresh temporary name, ready for the rename.
bool GGAtomicFile::nameUnnamed()
{
    if (g_namingRefusal != 0) {
        errno = g_namingRefusal;
        return false;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(m_file.fd());
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        std::optional<std::string> name = randomTemporaryName(m_path);
        if (!name)
            return false;
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = std::move(*name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The written bytes of the unnamed file go to a named temporary instead,
// which the rename then puts in place as usual.
bool GGAtomicFile::copyToNamed()
{
    const GGFileHandle unnamed = std::move(m_file);
    struct stat status {};
    if (::fstat(unnamed.fd(), &status) != 0 || !openNamed())
        return false;
    if (::fchmod(m_file.fd(), status.st_mode & 07777) != 0)
        return false;
    std::vector<uint8_t> chunk(64 * 1024);
    for (int64_t offset = 0; offset < status.st_size;) {
        const int64_t got = readFileAt(unnamed, offset, chunk);
        if (got <= 0 || !writeAll(m_file.fd(), std::span(chunk).first(static_cast<size_t>(got)), offset))
            return false;
        offset += got;
    }
    return ::fsync(m_file.fd()) == 0;
}

bool GGAtomicFile::syncFolder() const
{
    // A folder that cannot be opened for reading cannot be flushed; the
    // rename is done all the same.
    const GGFileHandle folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return true;
    const int result = g_folderSyncHook            ? g_folderSyncHook(folder.fd())
                       : ::fsync(folder.fd()) == 0 ? 0
                                                   : errno;
    // Some file systems cannot flush a folder; their renames are as safe as
    // they get.
    if (result == 0 || result == EINVAL || result == EROFS)
        return true;
    errno = result;
    return false;
}

bool GGAtomicFile::fail()
{
    if (m_error == 0)
        m_error = errno ? errno : EIO;
    return false;
}

bool GGAtomicFile::write(std::span<const uint8_t> bytes)
{
    return m_error == 0 && m_file && (writeAll(m_file.fd(), bytes, -1) || fail());
}

bool GGAtomicFile::writeAt(int64_t offset, std::span<const uint8_t> bytes)
{
    return m_error == 0 && m_file && (writeAll(m_file.fd(), bytes, offset) || fail());
}

bool GGAtomicFile::commit()
{
    if (m_error != 0 || !m_file)
        return false;
    if (::fsync(m_file.fd()) != 0)
        return fail();
    if (m_temporary.empty() && !nameUnnamed()) {
        g_unnamedNamingBroken = true;
        if (!copyToNamed())
            return fail();
    }
    if (!m_file.close() || ::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        return fail();
    m_committed = true;
    return syncFolder() || fail();
}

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
    GGAtomicFile file(path);
    if (!file.write(bytes) || !file.commit()) {
        logWarning("Cannot write %s: %s", path, std::strerror(file.error()));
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
    const bool ok = writeAll(fd, bytes, -1);
    return ::close(fd) == 0 && ok;
}

bool fileExists(const char* path)
{
    struct stat status {};
    return path && ::stat(path, &status) == 0;
}

GGData* loadDataFromFile(const char* path, int scrambleMode, int64_t offset, int64_t size)
{
    const GGFileHandle file(path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1);
    if (!file) {
        logWarning("Can't open file '%s'", path ? path : "");
        return nullptr;
    }
    struct stat status {};
    const int result = ::fstat(file.fd(), &status);
    if (size == -1 && offset == 0) {
        if (result != 0) {
            logWarning("Can't stat (%d) file '%s'", result, path);
            return nullptr;
        }
        size = status.st_size;
    } else if (offset < 0 || size < 0 || ::lseek(file.fd(), offset, SEEK_SET) != offset) {
        logWarning("Can't seek (%d) file '%s'", static_cast<int>(offset), path);
        return nullptr;
    }
    // Offsets and sizes come from outside (archive directories): what the
    // file cannot hold is reported before anything is allocated.
    const int64_t available = result == 0 ? std::max<int64_t>(0, status.st_size - offset) : size;
    if (size > available || size > INT32_MAX) {
        logWarning("GGLoadDataFromFile(%s) wanted %d bytes, got %d bytes.", path, static_cast<int>(size),
                   static_cast<int>(std::min<int64_t>(available, INT32_MAX)));
        return nullptr;
    }
    GGData* data = dataWithLength(static_cast<size_t>(size));
    const int64_t got = readFileAt(file, offset, {data->mutableBytes(), static_cast<size_t>(size)});
    if (got < size) {
        logWarning("GGLoadDataFromFile(%s) wanted %d bytes, got %d bytes.", path, static_cast<int>(size),
                   static_cast<int>(std::max<int64_t>(got, 0)));
        return nullptr;
    }
    if (scrambleMode == kScrambleNone)
        return data;
    const std::optional<std::vector<uint8_t>> text = unwrapEnvelope(data->span(), scrambleMode);
    return text ? dataWithBytes(text->data(), text->size()) : nullptr;
}
