// The preference stores: lazy loading, the rules that make a change dirty,
// saving only what changed, the scrambled stores, unreadable files that read
// as empty stores, and saves that fail half-way without touching the file.
#include "LogCapture.h"
#include "core/GGArray.h"
#include "core/GGEnvelope.h"
#include "core/GGFileIO.h"
#include "core/GGGeometryObjects.h"
#include "core/GGNumber.h"
#include "core/GGPaths.h"
#include "core/GGString.h"
#include "core/GGUserPrefs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The span points into the text's own storage without copying, so it is valid only while that text
// lives.
std::span<const uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Each test gets its own data directory and fresh process-wide stores; the
// write-failure hook is always switched off again.
class UserPrefs : public testing::Test {
  protected:
    // mkdtemp replaces the X's with a unique name and creates the folder; the ASSERT ends SetUp if
    // it could not. The data directory points at the folder before discardPrefs, so every store
    // made during the test loads from here.
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "prefs-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        setDataDirectoryPath(m_folder.c_str());
        discardPrefs();
    }

    // The write-failure hook is switched off first, so no failure stays armed for the next test.
    // After the stores are dropped and the data directory is cleared, the folder and everything in
    // it are removed, with errors ignored.
    void TearDown() override
    {
        setWriteFailureAfterBytes(-1);
        discardPrefs();
        setDataDirectoryPath(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // The path a store of the data directory uses for the file name.
    std::string storePath(const char* name) const { return m_folder + "//" + name; }

    void writeBytes(const char* name, std::span<const uint8_t> bytes) const
    {
        // trunc replaces earlier contents, since several tests rewrite the same file between
        // cases.
        std::ofstream out(m_folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const char* name, std::string_view text) const { writeBytes(name, bytesOf(text)); }
    // The bytes are wrapped exactly as a store scrambled with that mode would write them.
    void writeScrambled(const char* name, std::string_view text, int mode) const
    {
        writeBytes(name, wrapEnvelope(bytesOf(text), mode));
    }

    // nullopt means the file could not be opened, which the tests read as a missing file; an empty
    // file reads as "".
    std::optional<std::string> readFile(const char* name) const
    {
        std::ifstream in(m_folder + "/" + name, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The text inside a scrambled file, or nothing when it does not unwrap.
    std::optional<std::string> readScrambled(const char* name, int mode) const
    {
        const std::optional<std::string> bytes = readFile(name);
        if (!bytes)
            return std::nullopt;
        // unwrapEnvelope gives nothing when the bytes do not unwrap under this mode, for instance
        // a file scrambled with another mode.
        const std::optional<std::vector<uint8_t>> text = unwrapEnvelope(bytesOf(*bytes), mode);
        if (!text)
            return std::nullopt;
        return std::string(text->begin(), text->end());
    }

    // Lists the folder's entries, used to check that a failed save leaves no extra file behind.
    std::vector<std::string> fileNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string m_folder;
};

TEST_F(UserPrefs, ReadsItsFileOnFirstUseOnly)
{
    // The file is written only after the store exists, so the store must not read it when created.
    GGUserPrefs* prefs = userPrefs();
    EXPECT_STREQ(prefs->className(), "GGUserPrefs");
    // Written after the store was made: nothing has been read yet.
    writeText("Prefs.json", "frameDelay: 5");

    // The first getter loads the file. Loading an existing file leaves the store clean.
    EXPECT_EQ(prefs->getInt("frameDelay", 10), 5);
    EXPECT_FALSE(prefs->isDirty());

    writeText("Prefs.json", "frameDelay: 7\r\n");
    EXPECT_EQ(prefs->getInt("frameDelay", 10), 5) << "the file is read once";
    // Only discarding the store makes the next userPrefs() read the changed file.
    discardPrefs();
    EXPECT_EQ(userPrefs()->getInt("frameDelay", 10), 7) << "a discarded store is made and read again";
}

TEST_F(UserPrefs, GettersReadStoredValuesOrTheirFallbacks)
{
    // Each line holds key: value. Strings are quoted, points are in parentheses, and "yes" reads
    // as true.
    writeText("Prefs.json", "count: 7\r\n"
                            "fullscreen: yes\r\n"
                            "name: \"Ann\"\r\n"
                            "volume: 0.25\r\n"
                            "windowPosition: (10,20)\r\n");
    GGUserPrefs* prefs = userPrefs();

    EXPECT_EQ(prefs->getInt("count", 0), 7);
    EXPECT_TRUE(prefs->getBool("fullscreen", false));
    EXPECT_FLOAT_EQ(prefs->getFloat("volume", 1), 0.25f);
    EXPECT_STREQ(prefs->getString("name"), "Ann");
    // getString formats a stored number as text rather than returning null.
    EXPECT_STREQ(prefs->getString("count"), "7") << "numbers are formatted";
    EXPECT_EQ(prefs->getString("missing"), nullptr);
    // A missing key returns the fallback object itself, the same pointer.
    EXPECT_EQ(prefs->getStringObject("missing", emptyString()), emptyString());
    EXPECT_EQ(prefs->getPoint("windowPosition", {}), (GGPoint{10, 20}));
    EXPECT_EQ(prefs->getColor("tint", {0, 0, 1, 1}), (GGColor{0, 0, 1, 1}));
    // 0x40FF0000 reads back as a color with alpha 64/255 from the top byte, red 1 from the 0xFF
    // byte, and no green or blue.
    prefs->setInt("tint", 0x40FF0000);
    EXPECT_EQ(prefs->getColor("tint", {}), (GGColor{1, 0, 0, 64.0f / 255.0f}));
    EXPECT_TRUE(isString(prefs->getObject("name", nullptr)));
    EXPECT_EQ(prefs->getObject("missing", nullObject()), nullObject());
    EXPECT_EQ(prefs->getInt("missing", 10), 10);
}

TEST_F(UserPrefs, WithoutAFolderItAnswersFallbacksAndStoresNothing)
{
    // With no data directory the store has nowhere to load from. Getters give their fallbacks,
    // setters keep nothing, and even a forced save fails.
    setDataDirectoryPath(nullptr);
    GGUserPrefs* prefs = userPrefs();

    EXPECT_EQ(prefs->getInt("frameDelay", 10), 10);
    EXPECT_EQ(prefs->getString("name"), nullptr);
    EXPECT_EQ(prefs->getPoint("windowPosition", {3, 4}), (GGPoint{3, 4}));
    prefs->setInt("frameDelay", 5);
    prefs->setObject("name", stringWithText("Ann"));
    EXPECT_FALSE(prefs->isDirty());
    EXPECT_FALSE(prefs->save(GGPrefsSave::Always));
    EXPECT_EQ(prefs->getInt("frameDelay", 10), 10);

    // Loading is tried again on the next use, once there is a folder.
    writeText("Prefs.json", "frameDelay: 5\r\n");
    // The same store object loads the file once a folder is set, with no discard in between.
    setDataDirectoryPath(m_folder.c_str());
    EXPECT_EQ(prefs->getInt("frameDelay", 10), 5);

    // A store without a file name never keeps a value and cannot be saved.
    const GGRef<GGUserPrefs> unnamed =
        GGRef<GGUserPrefs>::adopt(GGUserPrefs::make(nullptr, GGPrefsLocation::DataDirectory));
    unnamed->setInt("frameDelay", 5);
    EXPECT_EQ(unnamed->getInt("frameDelay", 10), 10);
    EXPECT_FALSE(unnamed->save(GGPrefsSave::Always));
}

TEST_F(UserPrefs, AMissingFileGivesAnEmptyStoreThatTheNextSaveWrites)
{
    // A missing file loads as an empty store that is already dirty, so IfChanged writes it out, as
    // an empty file.
    GGUserPrefs* prefs = userPrefs();
    EXPECT_EQ(prefs->getInt("frameDelay", 10), 10);
    EXPECT_TRUE(prefs->isDirty());
    EXPECT_EQ(readFile("Prefs.json"), std::nullopt) << "loading writes nothing";

    EXPECT_TRUE(prefs->save(GGPrefsSave::IfChanged));
    EXPECT_EQ(readFile("Prefs.json"), "");
    EXPECT_FALSE(prefs->isDirty());
}

TEST_F(UserPrefs, ChangesMarkTheStoreDirtyByTheirOwnRules)
{
    // count holds the string "5" and volume the float 0.5, so the setInt cases can compare against
    // other kinds of stored values.
    const std::string_view file = "count: \"5\"\r\n"
                                  "frameDelay: 5\r\n"
                                  "name: \"Ann\"\r\n"
                                  "volume: 0.5\r\n"
                                  "spot: (0,0)\r\n";
    struct Case {
        const char* name;
        std::function<void(GGUserPrefs*)> change;
        bool dirty;
    };
    // setInt and setFloat leave the store clean when the stored value, read as their kind, already
    // equals the new one. The string "5", the integer part 0 of 0.5, and int 5 against 5.0f all
    // count as unchanged. setPoint, setString, setObjectOrRemove and remove mark the store dirty
    // even when nothing changes. setObject treats an equal string as unchanged but not an equal
    // number. A null key changes nothing.
    const Case cases[] = {
        {"setInt to the integer held", [](auto* p) { p->setInt("frameDelay", 5); }, false},
        {"setInt to the integer a string holds", [](auto* p) { p->setInt("count", 5); }, false},
        {"setInt to the integer part of a float", [](auto* p) { p->setInt("volume", 0); }, false},
        {"setInt to another integer", [](auto* p) { p->setInt("frameDelay", 6); }, true},
        {"setInt on a missing key", [](auto* p) { p->setInt("missing", 0); }, true},
        {"setInt over a point", [](auto* p) { p->setInt("spot", 0); }, true},
        {"setFloat to the float held", [](auto* p) { p->setFloat("volume", 0.5f); }, false},
        {"setFloat to the value of an integer", [](auto* p) { p->setFloat("frameDelay", 5.0f); }, false},
        {"setFloat to another float", [](auto* p) { p->setFloat("volume", 0.75f); }, true},
        {"setFloat on a missing key", [](auto* p) { p->setFloat("missing", 0.0f); }, true},
        {"setPoint to the point held",
         [](auto* p) {
             p->setPoint("spot", {0, 0});
         },
         true},
        {"setString to the text held", [](auto* p) { p->setString("name", "Ann"); }, true},
        {"setString null on a missing key", [](auto* p) { p->setString("missing", nullptr); }, true},
        {"setObject with the text held", [](auto* p) { p->setObject("name", stringWithText("Ann")); }, false},
        {"setObject with another text", [](auto* p) { p->setObject("name", stringWithText("Bo")); }, true},
        {"setObject with the number held", [](auto* p) { p->setObject("frameDelay", numberWithInt(5)); },
         true},
        {"setObject null on a missing key", [](auto* p) { p->setObject("missing", nullptr); }, true},
        {"setObjectOrRemove with the text held",
         [](auto* p) { p->setObjectOrRemove("name", stringWithText("Ann")); }, true},
        {"remove a missing key", [](auto* p) { p->remove("missing"); }, true},
        {"a null key", [](auto* p) { p->setObjectOrRemove(nullptr, nullptr); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the file and discards the store, so it starts from a fresh clean
        // load; the ASSERTs confirm that.
        writeText("Prefs.json", file);
        discardPrefs();
        GGUserPrefs* prefs = userPrefs();
        ASSERT_EQ(prefs->getInt("frameDelay", 0), 5);
        ASSERT_FALSE(prefs->isDirty());
        c.change(prefs);
        EXPECT_EQ(prefs->isDirty(), c.dirty);
    }
}

TEST_F(UserPrefs, SettersStoreTheirKindOfValueAndNullRemoves)
{
    writeText("Prefs.json", "a: 1\r\nb: 2\r\nc: 3\r\ncount: \"5\"\r\nframeDelay: 5\r\n");
    GGUserPrefs* prefs = userPrefs();

    // Setting null through either setter removes the key, just as remove does.
    prefs->setString("a", nullptr);
    prefs->setObject("b", nullptr);
    prefs->remove("c");
    for (const char* key : {"a", "b", "c"})
        EXPECT_EQ(prefs->getObject(key, nullptr), nullptr) << key;

    // An unchanged value keeps its stored kind: count stays a string, and frameDelay stays an int
    // after setFloat(5.0f).
    prefs->setInt("count", 5);
    EXPECT_TRUE(isString(prefs->getObject("count", nullptr))) << "an equal value is left as it was";
    prefs->setFloat("frameDelay", 5.0f);
    const GGNumber* delay = asNumber(prefs->getObject("frameDelay", nullptr));
    ASSERT_NE(delay, nullptr);
    EXPECT_TRUE(delay->isInt());

    // Keys that are not stored yet take the kind of their setter.
    prefs->setInt("volume", 3);
    prefs->setFloat("scale", 1.5f);
    prefs->setPoint("windowPosition", {7, 8});
    prefs->setString("name", "Ann");
    const GGNumber* volume = asNumber(prefs->getObject("volume", nullptr));
    const GGNumber* scale = asNumber(prefs->getObject("scale", nullptr));
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(volume->isInt());
    EXPECT_TRUE(scale->isFloat());
    EXPECT_TRUE(isPointObject(prefs->getObject("windowPosition", nullptr)));
    EXPECT_STREQ(prefs->getString("name"), "Ann");
}

TEST_F(UserPrefs, SavingSkipsAnUnchangedStoreUnlessForced)
{
    // Plain line ends, which the writer never produces: any write shows.
    writeText("Prefs.json", "frameDelay: 5\n");
    GGUserPrefs* prefs = userPrefs();

    // An equal value leaves the store clean, so IfChanged writes nothing and returns false. Always
    // rewrites the file anyway, with "\r\n" line ends.
    prefs->setInt("frameDelay", 5);
    EXPECT_FALSE(prefs->save(GGPrefsSave::IfChanged));
    EXPECT_EQ(readFile("Prefs.json"), "frameDelay: 5\n");

    EXPECT_TRUE(prefs->save(GGPrefsSave::Always));
    EXPECT_EQ(readFile("Prefs.json"), "frameDelay: 5\r\n");

    prefs->setInt("frameDelay", 6);
    // A real change is written and clears the dirty flag, so a second IfChanged has nothing left
    // to do.
    EXPECT_TRUE(prefs->save(GGPrefsSave::IfChanged));
    EXPECT_EQ(readFile("Prefs.json"), "frameDelay: 6\r\n");
    EXPECT_FALSE(prefs->isDirty());
    EXPECT_FALSE(prefs->save(GGPrefsSave::IfChanged));
}

TEST_F(UserPrefs, SavedTextListsScalarsFirstThenTheRestInKeyOrder)
{
    GGUserPrefs* prefs = userPrefs();
    // Keys are set in no particular order. The saved text lists numbers and strings first, sorted
    // by key (booted, name, volume), then the array and the point, also sorted (recent,
    // windowPosition), with array items indented four spaces.
    GGArray* recent = array();
    recent->append(numberWithInt(3));
    prefs->setPoint("windowPosition", {10, 20});
    prefs->setObject("recent", recent);
    prefs->setFloat("volume", 0.75f);
    prefs->setString("name", "Ann");
    prefs->setInt("booted", 1);
    ASSERT_TRUE(prefs->save(GGPrefsSave::IfChanged));

    EXPECT_EQ(readFile("Prefs.json"), "booted: 1\r\n"
                                      "name: \"Ann\"\r\n"
                                      "volume: 0.75\r\n"
                                      "recent: [\r\n"
                                      "    3\r\n"
                                      "]\r\n"
                                      "windowPosition: (10,20)\r\n");
}

TEST_F(UserPrefs, ThePrivateStoreIsScrambledAndReadsBack)
{
    // privatePrefs saves to Save.dat scrambled with kScramblePrivate. The key name never appears
    // in the raw bytes, and unwrapping with the identity mode fails.
    privatePrefs()->setInt("firstBootAt", 1700000000);
    ASSERT_TRUE(privatePrefs()->save(GGPrefsSave::IfChanged));

    const std::optional<std::string> raw = readFile("Save.dat");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->find("firstBootAt"), std::string::npos);
    EXPECT_EQ(readScrambled("Save.dat", kScramblePrivate), "firstBootAt: 1700000000\r\n");
    EXPECT_EQ(readScrambled("Save.dat", kScrambleIdentity), std::nullopt);

    // After a discard the reload unwraps the file, and the loaded store is clean.
    discardPrefs();
    EXPECT_EQ(privatePrefs()->getInt("firstBootAt", 0), 1700000000);
    EXPECT_FALSE(privatePrefs()->isDirty());
}

TEST_F(UserPrefs, AFullPathStoreLivesOutsideTheDataDirectory)
{
    // A FullPath store uses the path it was given even with no data directory set.
    setDataDirectoryPath(nullptr);
    const std::string path = m_folder + "/db.sqlite";
    const GGRef<GGUserPrefs> identity =
        GGRef<GGUserPrefs>::adopt(GGUserPrefs::make(path.c_str(), GGPrefsLocation::FullPath));
    // The scramble mode is set before the first save, so the file is written in the identity mode.
    identity->setScrambleMode(kScrambleIdentity);

    EXPECT_EQ(identity->getString("seed"), nullptr);
    identity->setString("seed", "QWERTYUIOPASDFGHJKLZ");
    ASSERT_TRUE(identity->save(GGPrefsSave::IfChanged));
    EXPECT_EQ(readScrambled("db.sqlite", kScrambleIdentity), "seed: \"QWERTYUIOPASDFGHJKLZ\"\r\n");
}

// A script may keep its whole saved state in one string preference: any
// length, any characters the writer has to escape, must come back exactly
// on the next start, from the plain and the scrambled store alike.
TEST_F(UserPrefs, ALongStringReadsBackWholeOnTheNextStart)
{
    // plain is 200000 bytes. escaped is 40000 copies of quote, backslash, CR, LF and tab, also
    // 200000 bytes, all of which need escaping. mixed is 2000 lines of 100 bytes each.
    std::string plain(200000, 'p');
    std::string escaped;
    for (int i = 0; i < 40000; ++i)
        escaped += "\"\\\r\n\t";
    std::string mixed;
    for (int i = 0; i < 2000; ++i)
        mixed += std::string(99, static_cast<char>('a' + i % 26)) + "\n";
    struct Case {
        const char* name;
        const std::string& value;
    };
    for (const Case& value : {Case{"plain", plain}, Case{"escapes only", escaped}, Case{"lines", mixed}}) {
        for (const bool privateStore : {false, true}) {
            SCOPED_TRACE(std::string(value.name) + (privateStore ? " in Save.dat" : " in Prefs.json"));
            GGUserPrefs* prefs = privateStore ? privatePrefs() : userPrefs();
            // "after" is stored alongside the long string; reading it back as 7 shows the reader
            // found where the string ends.
            prefs->setString("state", value.value.c_str());
            prefs->setInt("after", 7);
            ASSERT_TRUE(prefs->save(GGPrefsSave::IfChanged));

            // The store is dropped so the values come back from the file, not from memory.
            discardPrefs();
            prefs = privateStore ? privatePrefs() : userPrefs();
            const char* state = prefs->getString("state");
            ASSERT_NE(state, nullptr);
            // Compared as a flag so a failure does not print 200 KB.
            EXPECT_TRUE(std::string_view(state) == value.value)
                << "read " << std::string_view(state).size() << " bytes, expected " << value.value.size();
            EXPECT_EQ(prefs->getInt("after", -1), 7);
        }
    }
}

TEST_F(UserPrefs, AnUnreadableFileReadsAsAnEmptyStoreThatTheNextSaveReplaces)
{
    const std::string_view plain = "firstBootAt: 12\r\n";
    // damaged flips the lowest bit of the fourth byte, and truncated drops the last 8 bytes.
    const std::vector<uint8_t> good = wrapEnvelope(bytesOf(plain), kScramblePrivate);
    std::vector<uint8_t> damaged = good;
    damaged[3] ^= 0x01;
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 8);

    struct Case {
        const char* name;
        bool privateStore;
        std::vector<uint8_t> bytes;
    };
    const std::string_view list = "[1, 2]";
    // Each case must read as an empty store: a different mode, a changed byte, a cut file, plain
    // text where scrambled bytes belong, an empty file, a wrapped empty text, and a Prefs.json
    // whose top level is a list instead of keys.
    const Case cases[] = {
        {"a Save.dat made with another key", true, wrapEnvelope(bytesOf(plain), kScrambleIdentity)},
        {"a Save.dat with a damaged byte", true, damaged},
        {"a truncated Save.dat", true, truncated},
        {"a Save.dat in plain text", true, {plain.begin(), plain.end()}},
        {"an empty Save.dat", true, {}},
        {"a wrapped empty text", true, wrapEnvelope({}, kScramblePrivate)},
        {"an empty Prefs.json", false, {}},
        {"a Prefs.json holding a list", false, {list.begin(), list.end()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* name = c.privateStore ? "Save.dat" : "Prefs.json";
        writeBytes(name, c.bytes);
        discardPrefs();
        GGUserPrefs* prefs = c.privateStore ? privatePrefs() : userPrefs();
        // Warnings from the load are captured; an unreadable store loads silently.
        LogCapture capture;

        // The store reads as empty and dirty, so the next save replaces the unreadable file.
        EXPECT_EQ(prefs->getInt("firstBootAt", -1), -1);
        EXPECT_TRUE(prefs->isDirty());
        EXPECT_EQ(capture.warnings(), std::vector<std::string>{});

        // Saving and reloading shows that the replacement file is readable.
        prefs->setInt("firstBootAt", 42);
        ASSERT_TRUE(prefs->save(GGPrefsSave::IfChanged));
        discardPrefs();
        prefs = c.privateStore ? privatePrefs() : userPrefs();
        EXPECT_EQ(prefs->getInt("firstBootAt", -1), 42);
    }
}

TEST_F(UserPrefs, AFailedSaveKeepsThePreviousFileAndCountsAsSaved)
{
    struct Case {
        const char* name;
        int mode;
    };
    // The same sequence runs for the plain and the scrambled store.
    for (const Case& c : {Case{"Prefs.json", kScrambleNone}, Case{"Save.dat", kScramblePrivate}}) {
        SCOPED_TRACE(c.name);
        const std::string_view before = "frameDelay: 5\r\n";
        if (c.mode == kScrambleNone)
            writeText(c.name, before);
        else
            writeScrambled(c.name, before, c.mode);
        discardPrefs();
        GGUserPrefs* prefs = c.mode == kScrambleNone ? userPrefs() : privatePrefs();
        const auto fileText = [&] {
            return c.mode == kScrambleNone ? readFile(c.name) : readScrambled(c.name, c.mode);
        };

        prefs->setInt("frameDelay", 6);
        {
            LogCapture capture;
            // Writing fails after 4 bytes, so save returns false. The single warning names the
            // store's path and "No space left on device".
            setWriteFailureAfterBytes(4);
            EXPECT_FALSE(prefs->save(GGPrefsSave::IfChanged));
            setWriteFailureAfterBytes(-1);
            const std::string warning = "Cannot write " + storePath(c.name) + ": No space left on device";
            EXPECT_EQ(capture.warnings(), std::vector<std::string>{warning});
        }
        // The previous file keeps its text, no extra file remains, and the store counts as saved:
        // it is clean, and the next IfChanged writes nothing.
        EXPECT_EQ(fileText(), before);
        EXPECT_EQ(fileNames(), std::vector<std::string>{c.name}) << "no temporary file is left behind";
        EXPECT_FALSE(prefs->isDirty());
        EXPECT_FALSE(prefs->save(GGPrefsSave::IfChanged));
        EXPECT_EQ(fileText(), before);

        // With the hook off, a new change saves normally.
        prefs->setInt("frameDelay", 7);
        EXPECT_TRUE(prefs->save(GGPrefsSave::IfChanged));
        EXPECT_EQ(fileText(), "frameDelay: 7\r\n");
        // The file is removed so the next case's fileNames check sees only its own file.
        std::filesystem::remove(m_folder + "/" + c.name);
    }
}

} // namespace
