// Raw file reads: loadDataFromFile's refusals and messages, the handle-based
// reads the streams use, and the atomic file the archive writer builds on.
#include "LogCapture.h"
#include "ScratchFolder.h"

#include "core/GGData.h"
#include "core/GGFileIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder.put("archive", "old");
    {
        GGAtomicFile file(path.c_str());
        ASSERT_TRUE(file.isOpen());
        ASSERT_TRUE(file.write(bytesOf("new bytes")));
    }
    EXPECT_EQ(fileBytes(path), "old") << "dropped without commit";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary left";

    GGAtomicFile file(path.c_str());
    ASSERT_TRUE(file.write(bytesOf("....payload")));
    ASSERT_TRUE(file.writeAt(0, bytesOf("head")));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(fileBytes(path), "headpayload");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(AtomicFile, ReportsAFolderThatDoesNotExist)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    GGAtomicFile file(folder.file("missing/archive").c_str());
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.write(bytesOf("x")));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error(), ENOENT);
}

} // namespace
