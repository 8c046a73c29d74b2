// Raw file reads: loadDataFromFile's refusals and messages, the handle-based
// reads the streams use, and the atomic file the archive writer builds on.
#include "LogCapture.h"
#include "ScratchFolder.h"

#include "core/GGData.h"
#include "core/GGFileIO.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string bytesText(const GGData* data)
{
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()),
                              static_cast<size_t>(data->length()))
                : "(null)";
}

TEST(LoadDataFromFile, ReadsTheWholeFileOrARange)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder.put("six.bin", "abcdef");
    EXPECT_EQ(bytesText(loadDataFromFile(path.c_str(), 0, 0, -1)), "abcdef");
    EXPECT_EQ(bytesText(loadDataFromFile(path.c_str(), 0, 2, 3)), "cde");
    EXPECT_EQ(bytesText(loadDataFromFile(path.c_str(), 0, 6, 0)), "");
}

TEST(LoadDataFromFile, RefusesWhatTheFileCannotGive)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder.put("six.bin", "abcdef");
    const std::string missing = folder.file("missing.bin");
    struct Case {
        const char* name;
        const char* path;
        int64_t offset;
        int64_t size;
        std::string warning;
    };
    const Case cases[] = {
        {"missingFile", missing.c_str(), 0, -1, "Can't open file '" + missing + "'"},
        {"nullPath", nullptr, 0, -1, "Can't open file ''"},
        {"negativeOffset", path.c_str(), -5, 2, "Can't seek (-5) file '" + path + "'"},
        {"negativeSize", path.c_str(), 2, -3, "Can't seek (2) file '" + path + "'"},
        {"pastTheEnd", path.c_str(), 2, 10, "GGLoadDataFromFile(" + path + ") wanted 10 bytes, got 4 bytes."},
        {"offsetPastTheEnd", path.c_str(), 100, 1,
         "GGLoadDataFromFile(" + path + ") wanted 1 bytes, got 0 bytes."},
        {"hugeSize", path.c_str(), 0, int64_t{1} << 40,
         "GGLoadDataFromFile(" + path + ") wanted 0 bytes, got 6 bytes."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        EXPECT_EQ(loadDataFromFile(row.path, 0, row.offset, row.size), nullptr);
        EXPECT_EQ(log.warnings(), std::vector<std::string>{row.warning});
        EXPECT_TRUE(log.errors().empty());
    }
}

TEST(OpenForReading, MeasuresTheFileAndReadsAtAnyOffset)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder.put("six.bin", "abcdef");
    std::optional<GGOpenedFile> file = openForReading(path.c_str());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 6);

    std::vector<uint8_t> buffer(4);
    EXPECT_EQ(readFileAt(file->handle, 1, buffer), 4);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "bcde");
    EXPECT_EQ(readFileAt(file->handle, 4, buffer), 2) << "short only at the end";
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2), "ef");
    EXPECT_EQ(readFileAt(file->handle, 6, buffer), 0);

    EXPECT_FALSE(openForReading(folder.file("missing.bin").c_str()));
    EXPECT_FALSE(openForReading(nullptr));
}

// The atomic file's ways to a temporary: the kernel's unnamed file, a named
// one (PATH.XXXXXX) where the file system refuses unnamed ones, and an
// unnamed one whose naming at commit fails (linking through /proc refused),
// whose bytes are then copied to a named one. Every row runs with the hooks
// switched off again afterwards.
struct TemporaryKind {
    const char* name;
    int refusal;
    int namingRefusal;
};
constexpr TemporaryKind kTemporaryKinds[] = {
    {"unnamed", 0, 0}, {"named", EOPNOTSUPP, 0}, {"unnamed, naming refused", 0, EPERM}};

class TemporaryKindScope {
  public:
    explicit TemporaryKindScope(const TemporaryKind& kind) : m_trace(__FILE__, __LINE__, kind.name)
    {
        setUnnamedTemporaryRefusal(kind.refusal);
        setUnnamedNamingRefusal(kind.namingRefusal);
    }
    ~TemporaryKindScope()
    {
        setUnnamedTemporaryRefusal(0);
        setUnnamedNamingRefusal(0);
    }
    TemporaryKindScope(const TemporaryKindScope&) = delete;
    TemporaryKindScope& operator=(const TemporaryKindScope&) = delete;

  private:
    testing::ScopedTrace m_trace;
};

// Sets the file's modification time SECONDS into the past.
bool age(const std::string& path, int seconds)
{
    timespec times[2] = {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool isTemporaryOf(const std::string& name, const std::string& target)
{
    return name.size() == target.size() + 7 && name.starts_with(target + ".");
}

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    for (const TemporaryKind& kind : kTemporaryKinds) {
        const TemporaryKindScope scope(kind);
        ScratchFolder folder;
        ASSERT_TRUE(folder.made());
        const std::string path = folder.put("archive", "old");
        {
            GGAtomicFile file(path.c_str());
            ASSERT_TRUE(file.isOpen());
            ASSERT_TRUE(file.write(bytesOf("new bytes")));
        }
        EXPECT_EQ(fileBytes(path), "old") << "dropped without commit";
        EXPECT_EQ(folder.names(), std::vector<std::string>{"archive"}) << "no temporary left";

        GGAtomicFile file(path.c_str());
        ASSERT_TRUE(file.write(bytesOf("....payload")));
        ASSERT_TRUE(file.writeAt(0, bytesOf("head")));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(fileBytes(path), "headpayload");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"archive"});
    }
}

// A writer killed before its commit leaves no file behind when the
// temporary has no name; a named one is in the folder all along.
TEST(AtomicFile, AnUnfinishedWriteShowsNoNameWhereUnnamedFilesWork)
{
    for (const TemporaryKind& kind : kTemporaryKinds) {
        const TemporaryKindScope scope(kind);
        ScratchFolder folder;
        ASSERT_TRUE(folder.made());
        const std::string path = folder.put("Prefs.json", "old");
        GGAtomicFile file(path.c_str());
        ASSERT_TRUE(file.write(bytesOf("new")));
        std::vector<std::string> names = folder.names();
        std::erase(names, "Prefs.json");
        if (kind.refusal == 0) {
            EXPECT_EQ(names, std::vector<std::string>{});
        } else {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_TRUE(isTemporaryOf(names[0], "Prefs.json")) << names[0];
        }
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(folder.names(), std::vector<std::string>{"Prefs.json"});
        EXPECT_EQ(fileBytes(path), "new");
    }
}

// A replaced file keeps its mode; a new one gets what the umask allows.
TEST(AtomicFile, KeepsTheTargetsModeOrTakesTheDefault)
{
    // Restored however the test ends, as every later test depends on it.
    struct MaskScope {
        mode_t saved = umask(027);
        ~MaskScope() { umask(saved); }
    } const mask;
    for (const TemporaryKind& kind : kTemporaryKinds) {
        const TemporaryKindScope scope(kind);
        ScratchFolder folder;
        ASSERT_TRUE(folder.made());
        const std::string existing = folder.put("existing", "old");
        ASSERT_EQ(chmod(existing.c_str(), 0604), 0);
        const std::string fresh = folder.file("fresh");
        for (const std::string& path : {existing, fresh}) {
            GGAtomicFile file(path.c_str());
            ASSERT_TRUE(file.write(bytesOf("new")));
            ASSERT_TRUE(file.commit());
        }
        struct stat status {};
        ASSERT_EQ(stat(existing.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0604u);
        ASSERT_EQ(stat(fresh.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
}

// Temporaries of killed writers are swept when the next writer of the same
// target starts, once they are more than ten minutes old; anything that is
// not exactly such a temporary, or may be a live writer's, stays.
TEST(AtomicFile, AStartingWriterRemovesOnlyStaleTemporariesOfItsTarget)
{
    struct Case {
        const char* name;
        const char* file;
        int ageSeconds;
        bool removed;
    };
    const Case cases[] = {
        {"stale temporary", "Prefs.json.aZ09xQ", 11 * 60, true},
        {"a day old", "Prefs.json.XXXXXX", 24 * 60 * 60, true},
        {"just past ten minutes", "Prefs.json.bbbbbb", 10 * 60 + 2, true},
        {"just under ten minutes", "Prefs.json.cccccc", 10 * 60 - 2, false},
        {"fresh, maybe a live writer's", "Prefs.json.dddddd", 0, false},
        {"five characters", "Prefs.json.eeeee", 3600, false},
        {"seven characters", "Prefs.json.fffffff", 3600, false},
        {"outside the alphabet", "Prefs.json.ab-def", 3600, false},
        {"another target's", "Save.dat.gggggg", 3600, false},
        {"target name as a prefix", "Prefs.jsonx.hhhhhh", 3600, false},
        {"no dot", "Prefs.jsoniiiiiii", 3600, false},
    };
    for (const TemporaryKind& kind : kTemporaryKinds) {
        const TemporaryKindScope scope(kind);
        ScratchFolder folder;
        ASSERT_TRUE(folder.made());
        for (const Case& row : cases)
            ASSERT_TRUE(age(folder.put(row.file, "left"), row.ageSeconds)) << row.name;
        // A folder of the temporary's shape is never a leftover file.
        std::filesystem::create_directory(folder.file("Prefs.json.jjjjjj"));
        ASSERT_TRUE(age(folder.file("Prefs.json.jjjjjj"), 3600));

        GGAtomicFile file(folder.file("Prefs.json").c_str());
        ASSERT_TRUE(file.isOpen());
        for (const Case& row : cases)
            EXPECT_EQ(!std::filesystem::exists(folder.file(row.file)), row.removed) << row.name;
        EXPECT_TRUE(std::filesystem::is_directory(folder.file("Prefs.json.jjjjjj")));
        ASSERT_TRUE(file.write(bytesOf("new")) && file.commit());
        EXPECT_EQ(fileBytes(folder.file("Prefs.json")), "new");
    }
}

// What the folder flush saw: the folder it was given and the target's
// content at that moment.
struct FolderSyncSeen {
    int calls = 0;
    ino_t folder = 0;
    std::string target;
    std::string targetPath;
    int answer = 0;
};
FolderSyncSeen g_folderSync;

int recordFolderSync(int folderFd)
{
    struct stat status {};
    ++g_folderSync.calls;
    g_folderSync.folder = fstat(folderFd, &status) == 0 && S_ISDIR(status.st_mode) ? status.st_ino : 0;
    g_folderSync.target = fileBytes(g_folderSync.targetPath);
    return g_folderSync.answer;
}

// After the rename the folder is flushed so the new name is on disk too.
// File systems that cannot flush a folder answer EINVAL or EROFS, which
// changes nothing; any other failure fails the commit with its errno, the
// new content being in place by then.
TEST(AtomicFile, CommitFlushesTheFolderAfterTheRename)
{
    struct Case {
        const char* name;
        int answer;
        bool committed;
    };
    const Case cases[] = {
        {"flushed", 0, true},
        {"cannot flush folders", EINVAL, true},
        {"read-only file system", EROFS, true},
        {"input/output error", EIO, false},
        {"no space", ENOSPC, false},
    };
    for (const TemporaryKind& kind : kTemporaryKinds) {
        const TemporaryKindScope scope(kind);
        for (const Case& row : cases) {
            SCOPED_TRACE(row.name);
            ScratchFolder folder;
            ASSERT_TRUE(folder.made());
            const std::string path = folder.put("Save.dat", "old");
            struct stat status {};
            ASSERT_EQ(stat(folder.path().c_str(), &status), 0);
            g_folderSync = FolderSyncSeen{};
            g_folderSync.targetPath = path;
            g_folderSync.answer = row.answer;
            setFolderSyncHook(recordFolderSync);
            GGAtomicFile file(path.c_str());
            ASSERT_TRUE(file.write(bytesOf("new")));
            const bool committed = file.commit();
            setFolderSyncHook(nullptr);

            EXPECT_EQ(committed, row.committed);
            EXPECT_EQ(file.error(), row.committed ? 0 : row.answer);
            EXPECT_EQ(g_folderSync.calls, 1);
            EXPECT_EQ(g_folderSync.folder, status.st_ino) << "the target's own folder";
            EXPECT_EQ(g_folderSync.target, "new") << "flushed after the rename";
            EXPECT_EQ(fileBytes(path), "new");
            EXPECT_EQ(folder.names(), std::vector<std::string>{"Save.dat"});
        }
    }
}

TEST(AtomicFile, ReportsAFolderThatDoesNotExist)
{
    for (const TemporaryKind& kind : kTemporaryKinds) {
        const TemporaryKindScope scope(kind);
        ScratchFolder folder;
        ASSERT_TRUE(folder.made());
        GGAtomicFile file(folder.file("missing/archive").c_str());
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.write(bytesOf("x")));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(file.error(), ENOENT);
    }
}

} // namespace
