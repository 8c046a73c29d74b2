// Raw file functions: whole or partial reads, writes and appends, with the
// scrambled-store envelope applied when a scramble mode is given. Files that
// hold user state must never be left half-written, so writes go to a
// temporary file in the same folder that is flushed and renamed over the old
// one, and the folder is flushed after it so the new name outlives a power
// loss. The log appends instead, piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>

class GGData;

// size bytes at offset; size -1 with offset 0 reads the whole file. With a
// scramble mode the bytes are unwrapped (null when the envelope does not
// check). Warnings name what failed; the result is then null.
GGData* loadDataFromFile(const char* path, int scrambleMode, int64_t offset, int64_t size);

// True when every byte reached the file. A non-zero scramble mode wraps the
// bytes in the scrambled-store envelope first.
[[nodiscard]] bool writeFile(const char* path, std::span<const uint8_t> bytes, int scrambleMode);
[[nodiscard]] bool writeData(const char* path, const GGData* data, int scrambleMode);
// Opens for appending, writes and closes; true when every byte was written.
bool appendToFile(const char* path, std::span<const uint8_t> bytes);
bool fileExists(const char* path);

// Test hook: when set, a write stops after this many bytes and fails, as a
// full disk would.
void setWriteFailureAfterBytes(long bytes);
// Test hook: when non-zero, unnamed temporary files are refused with this
// errno, as on a file system without them, so writes take the named path.
void setUnnamedTemporaryRefusal(int error);
// Test hook: when non-zero, giving an unnamed temporary its name fails with
// this errno, as in a sandbox that forbids linking through /proc; the commit
// then copies the bytes to a named temporary. Setting it also forgets an
// earlier failure, so the next writer tries the unnamed way again.
void setUnnamedNamingRefusal(int error);
// Test hook: when set, a commit calls it with the open folder in place of
// fsync once the file has its new name; it answers 0 or an errno.
void setFolderSyncHook(int (*hook)(int folderFd));

// An open file descriptor, closed when the handle goes away.
class GGFileHandle {
  public:
    GGFileHandle() = default;
    explicit GGFileHandle(int fd) : m_fd(fd) {}
    GGFileHandle(GGFileHandle&& other) noexcept;
    GGFileHandle& operator=(GGFileHandle&& other) noexcept;
    GGFileHandle(const GGFileHandle&) = delete;
    GGFileHandle& operator=(const GGFileHandle&) = delete;
    ~GGFileHandle() { close(); }

    int fd() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // False when closing reported an error (a delayed write failure).
    bool close();

  private:
    int m_fd = -1;
};

struct GGOpenedFile {
    GGFileHandle handle;
    int64_t size = 0;
};

// Opened for reading and measured; nothing when either fails.
std::optional<GGOpenedFile> openForReading(const char* path);

// Reads up to buffer.size() bytes at offset without moving the file's own
// position, so handles can be shared by position-keeping readers. Returns
// the count read (short only at the end of the file), -1 on an error.
int64_t readFileAt(const GGFileHandle& file, int64_t offset, std::span<uint8_t> buffer);

// A file written as a temporary beside its target, flushed and renamed over
// the target only by commit(); dropped unfinished, it leaves the target as it
// was. Where the file system allows, the temporary has no name until commit,
// so a process killed mid-write leaves nothing behind. Named temporaries of
// the same target (PATH.XXXXXX) older than ten minutes are leftovers of
// killed writers and are removed when a writer starts; a concurrent writer's
// fresh temporary is never touched.
class GGAtomicFile {
  public:
    explicit GGAtomicFile(const char* path);
    ~GGAtomicFile();
    GGAtomicFile(const GGAtomicFile&) = delete;
    GGAtomicFile& operator=(const GGAtomicFile&) = delete;

    bool isOpen() const { return static_cast<bool>(m_file); }
    [[nodiscard]] bool write(std::span<const uint8_t> bytes);
    [[nodiscard]] bool writeAt(int64_t offset, std::span<const uint8_t> bytes);
    // False with error() set when any step fails. A failure to flush the
    // folder comes after the rename: the new content is then in place but
    // may not survive a power loss.
    [[nodiscard]] bool commit();
    // The errno of the first failure, for the caller's message.
    int error() const { return m_error; }

  private:
    bool fail();
    bool openUnnamed(mode_t mode);
    bool openNamed();
    bool nameUnnamed();
    bool copyToNamed();
    bool syncFolder() const;

    std::string m_path;
    std::string m_folder;
    // The temporary's name; empty while it is unnamed.
    std::string m_temporary;
    GGFileHandle m_file;
    int m_error = 0;
    bool m_committed = false;
};
