// The path helpers, the search-path list and findFile, the executable
// directory and the per-user data directory.
#include "ScratchFolder.h"

#include "core/GGArray.h"
#include "core/GGPaths.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

// Turns a possibly null result into a comparable std::string, so a helper that returns null fails
// the expectation with the readable "(null)" instead of dereferencing it.
std::string text(const GGString* string) { return string ? string->text() : "(null)"; }

// One input path with the expected result of each of the four helpers, in the order the test
// checks them.
struct PathCase {
    const char* name;
    const char* path;
    const char* lastComponent;
    const char* withoutExtension;
    const char* withJpg;
    const char* with2x;
};

// The extension is searched for only after the last separator, and backslash counts as a separator
// too. A dot that starts the last component is part of the name, so ".png" keeps it and gains
// ".jpg" after it. A trailing separator leaves an empty last component, and the empty path still
// gets the new extension or suffix appended.
constexpr PathCase kPathCases[] = {
    {"plainName", "img.png", "img.png", "img", "img.jpg", "img@2x.png"},
    {"noExtension", "img", "img", "img", "img.jpg", "img@2x"},
    {"folderAndName", "a/b.png", "b.png", "a/b", "a/b.jpg", "a/b@2x.png"},
    {"backslashFolder", "a\\b.png", "b.png", "a\\b", "a\\b.jpg", "a\\b@2x.png"},
    {"dotInFolderOnly", "a.b/c", "c", "a.b/c", "a.b/c.jpg", "a.b/c@2x"},
    {"leadingDotOnly", ".png", ".png", ".png", ".png.jpg", ".png@2x"},
    {"leadingDotInFolder", "a/.png", ".png", "a/.png", "a/.png.jpg", "a/.png@2x"},
    {"twoExtensions", "ui.strings.bank", "ui.strings.bank", "ui.strings", "ui.strings.jpg",
     "ui.strings@2x.bank"},
    {"trailingDot", "a/b.", "b.", "a/b", "a/b.jpg", "a/b@2x."},
    {"trailingSeparator", "a/b/", "", "a/b/", "a/b/.jpg", "a/b/@2x"},
    {"empty", "", "", "", ".jpg", "@2x"},
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const PathCase& row, std::ostream* out) { *out << '"' << row.path << '"'; }

class PathHelpers : public testing::TestWithParam<PathCase> {};

TEST_P(PathHelpers, SplitAtTheLastSeparatorAndExtension)
{
    const PathCase& row = GetParam();
    EXPECT_EQ(text(lastPathComponent(row.path)), row.lastComponent);
    EXPECT_EQ(text(deletingPathExtension(row.path)), row.withoutExtension);
    // The replacement is passed with its dot: "img" has no extension and becomes "img.jpg", so the
    // helper appends the text as given.
    EXPECT_EQ(text(replacingPathExtension(row.path, ".jpg")), row.withJpg);
    EXPECT_EQ(text(insertingBeforeExtension(row.path, "@2x")), row.with2x);
}

// GoogleTest builds each test name from row.name, so every name in kPathCases must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PathHelpers, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// Regression: the helpers built their results through a C-text factory, so
// a view into a longer text was read past its end and an empty part came
// back as the rest of that text.
TEST(PathHelpers, ReadOnlyTheBytesOfTheViewGiven)
{
    // The view covers only "a/bc", so the last component must be "bc" and not "bc.png".
    const std::string_view prefix("a/bc.png", 4);
    EXPECT_EQ(text(lastPathComponent(prefix)), "bc");
    // The view is "a/", which ends in a separator, so the result is empty rather than the "bc"
    // that follows in memory.
    EXPECT_EQ(text(lastPathComponent(std::string_view("a/bc", 2))), "");
    // The view is "x.png", so "/y" beyond its end must not turn the dot into a folder dot.
    EXPECT_EQ(text(deletingPathExtension(std::string_view("x.png/y", 5))), "x");
}

// The search-path list is global, so it is reset before and after each test. Each test then starts
// with only the default entry and leaves nothing behind for later tests.
class SearchPaths : public testing::Test {
  protected:
    void SetUp() override { resetSearchPaths(); }
    void TearDown() override { resetSearchPaths(); }

    ScratchFolder m_folder;
};

TEST_F(SearchPaths, StartWithTheResourcesFolderBesideTheExecutable)
{
    GGArray* paths = searchPaths();
    ASSERT_EQ(paths->count(), 1);
    // executableDirectory already ends in '/' (see the tests below), so the default entry is that
    // directory plus "Resources/".
    EXPECT_EQ(text(asString(paths->objectAt(0))), text(executableDirectory(nullptr)) + "Resources/");
}

TEST_F(SearchPaths, NewestFirstWithoutDuplicates)
{
    addSearchPath("first");
    addSearchPath("second");
    // Adding an entry that is already present moves it to the front instead of adding a second
    // copy. The count is 3, not 4, and the default entry stays last.
    addSearchPath("first");
    GGArray* paths = searchPaths();
    ASSERT_EQ(paths->count(), 3);
    EXPECT_EQ(text(asString(paths->objectAt(0))), "second");
    EXPECT_EQ(text(asString(paths->objectAt(1))), "first");
    EXPECT_EQ(text(asString(paths->objectAt(2))), text(executableDirectory(nullptr)) + "Resources/");
}

TEST_F(SearchPaths, FindFilePrefersTheNameAsGivenThenTheNewestPath)
{
    ASSERT_TRUE(m_folder.made());
    const std::string older = m_folder.file("older");
    const std::string newer = m_folder.file("newer");
    m_folder.put("older/Boot.mossy", "older");
    m_folder.put("older/Only.mossy", "only");
    m_folder.put("newer/Boot.mossy", "newer");
    addSearchPath(older.c_str());
    addSearchPath(newer.c_str());

    // Both folders hold Boot.mossy, and the folder added last wins. The extension is given without
    // its dot and joined with one.
    EXPECT_EQ(text(findFile("Boot", "mossy")), newer + "/Boot.mossy");
    // A name that already carries its extension is looked up with a null extension.
    EXPECT_EQ(text(findFile("Only.mossy", nullptr)), older + "/Only.mossy");
    EXPECT_EQ(findFile("Missing", "mossy"), nullptr);

    const std::string given = m_folder.put("Boot.mossy", "given");
    const std::string stem = m_folder.file("Boot");
    // The stem is a full path, so the file beside it is found even though both search folders also
    // hold Boot.mossy.
    EXPECT_EQ(text(findFile(stem.c_str(), "mossy")), given);
    EXPECT_EQ(findFile(nullptr, "mossy"), nullptr);
}

TEST(ExecutableDirectory, IsTheDirectoryPartOfArgumentZero)
{
    // Everything up to and including the last '/' is kept.
    EXPECT_EQ(text(executableDirectory("/opt/velmora/velmora")), "/opt/velmora/");
    EXPECT_EQ(text(executableDirectory("build/bin/velmora")), "build/bin/");
    EXPECT_EQ(text(executableDirectory("./velmora")), "./");
}

TEST(ExecutableDirectory, WithoutADirectoryPartIsWhereTheProgramRuns)
{
    char self[4096];
    // readlink does not terminate the text, so only the returned length is used to build the
    // string.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    std::string expected(self, static_cast<size_t>(length));
    // Cuts after the last '/', keeping the trailing separator that executableDirectory also
    // returns.
    expected.erase(expected.rfind('/') + 1);
    EXPECT_EQ(text(executableDirectory("velmora")), expected);
    EXPECT_EQ(text(executableDirectory(nullptr)), expected);
}

// The per-user folder follows XDG_DATA_HOME, which the test points at a
// scratch folder and restores afterwards.
TEST(DataDirectory, IsThePreferenceFolderOfTheOrganisationAndApplication)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may no longer hold the old text once
    // setenv runs.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("XDG_DATA_HOME", folder.path().c_str(), 1);

    // The folder is made as organisation/application under XDG_DATA_HOME, and the returned path
    // ends in '/'.
    setDataDirectory("Hollow Lantern", "Velmora");
    const std::string expected = folder.file("Hollow Lantern/Velmora") + "/";
    EXPECT_EQ(text(dataDirectory()), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));

    if (saved)
        setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // A null path clears the data directory, so dataDirectory returns null and later tests see no
    // leftover setting.
    setDataDirectoryPath(nullptr);
    EXPECT_EQ(dataDirectory(), nullptr);
}

} // namespace
