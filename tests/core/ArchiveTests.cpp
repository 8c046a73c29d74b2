// Packed archives: both scramble forms, the writer, opening with its
// statuses and refusals, the registry's override order, the in-memory copy,
// content loading with language and scaled variants, and the read streams.
#include "LogCapture.h"
#include "ScratchFolder.h"

#include "core/GGArchive.h"
#include "core/GGArchiveScramble.h"
#include "core/GGArchiveWriter.h"
#include "core/GGArray.h"
#include "core/GGBuildSettings.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "core/GGNumber.h"
#include "core/GGPaths.h"
#include "core/GGReadStream.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

// One entry's name and bytes. The same value is added to an archive writer and, in the language
// test, written as a loose file.
struct Content {
    std::string name;
    std::string bytes;
};

// Bytes that differ at every position over more than one key period.
std::string patterned(size_t length, uint32_t seed)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        // Each step advances a linear congruential state, and the next line keeps its top byte.
        // The same length and seed always give the same bytes, so a test can rebuild its plain
        // text.
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Copies exactly length() bytes, so zero bytes inside the data survive. A null load becomes
// "(null)", which shows up in the failure message instead of being dereferenced.
std::string text(const GGData* data)
{
    return data ? std::string(reinterpret_cast<const char*>(data->bytes()),
                              static_cast<size_t>(data->length()))
                : "(null)";
}

// The same null convention for strings: a missing string compares as "(null)".
std::string text(const GGString* string) { return string ? string->text() : "(null)"; }

// Writes an archive in the scratch folder holding the entries in the given order and returns its
// path. A failing add or finish is reported with the writer's error but does not stop the test. A
// null guid is passed through to finish unchanged.
std::string pack(const ScratchFolder& folder, const char* fileName, std::initializer_list<Content> contents,
                 const char* guid = nullptr)
{
    const std::string path = folder.file(fileName);
    GGArchiveWriter writer(path.c_str());
    for (const Content& content : contents)
        EXPECT_TRUE(writer.addEntry(content.name, bytesOf(content.bytes))) << writer.error();
    EXPECT_TRUE(writer.finish(guid)) << writer.error();
    return path;
}

// An archive put together by hand, for directories and headers the writer
// never makes.
struct RawArchive {
    // Bytes placed right after the eight-byte header, where entry offsets such as 8 point.
    std::string payload{};
    // Written in the binary form when set, else directoryBytes as they are.
    GGDictionary* directory = nullptr;
    std::string directoryBytes{};
    // When unset, the offset is 8 plus the payload size, which is where writeRaw puts the
    // directory. For example, payload "data" gives 12.
    std::optional<uint32_t> directoryOffset = std::nullopt;
    // When unset, this is the length of the directory after scrambling.
    std::optional<uint32_t> directorySize = std::nullopt;
    // Bytes trimmed from the end of the finished file, so the file is shorter than its header
    // claims. It must not exceed the file's length.
    size_t cutBytes = 0;
};

// Appends the value low byte first. For example, 1000 gives bytes 232, 3, 0, 0.
void putLittle32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// Lays out a 4-byte directory offset, a 4-byte directory size, the payload, then the directory.
// The directory is always scrambled in the whole-buffer form, raw text included, so opening the
// archive decodes it back to exactly the bytes given here.
std::string writeRaw(const std::string& path, const RawArchive& raw)
{
    std::vector<uint8_t> directory;
    if (raw.directory) {
        const GGData* binary = binaryForDictionary(raw.directory);
        directory.assign(binary->bytes(), binary->bytes() + binary->length());
    } else {
        directory.assign(raw.directoryBytes.begin(), raw.directoryBytes.end());
    }
    // Scrambling happens before the header is built, so the size written next is the length of the
    // stored bytes.
    scrambleWholeBuffer(directory);
    std::string file;
    putLittle32(file, raw.directoryOffset.value_or(static_cast<uint32_t>(8 + raw.payload.size())));
    putLittle32(file, raw.directorySize.value_or(static_cast<uint32_t>(directory.size())));
    file += raw.payload;
    file.append(directory.begin(), directory.end());
    // Trimming happens after the directory is appended, so a cut removes the directory's last
    // bytes rather than payload.
    file.resize(file.size() - raw.cutBytes);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    return path;
}

// Builds one directory record under the keys the opener reads. The offset is counted from the
// start of the file, so the first payload byte is at 8. The signed size is what lets the
// negativeSize case write -4.
GGDictionary* entryRecord(const std::string& name, int32_t offset, int32_t size)
{
    GGDictionary* entry = dictionary();
    entry->setObject("filename", stringWithText(name.c_str()));
    entry->setInt("offset", offset);
    entry->setInt("size", size);
    return entry;
}

// Puts the records in order under "files", the shape an opened directory needs. An empty list
// still produces an empty "files" array.
GGDictionary* directoryOf(std::initializer_list<GGDictionary*> entries)
{
    GGArray* files = array();
    for (GGDictionary* entry : entries)
        files->append(entry);
    GGDictionary* directory = dictionary();
    directory->setObject("files", files);
    return directory;
}

// Every test starts and ends without archives, search paths, language or
// display scale, and captures what the archive code logs.
class ArchiveTest : public testing::Test {
  protected:
    // Resetting here as well as in TearDown keeps one test's archives or search paths out of the
    // next, even after a failed assertion.
    void SetUp() override
    {
        resetArchives();
        resetSearchPaths();
        ASSERT_TRUE(m_folder.made());
    }
    void TearDown() override
    {
        resetArchives();
        resetSearchPaths();
    }

    // Opens with quiet logging and returns the status code. On-disk caching is the default unless
    // a test asks for the in-memory copy.
    int open(const std::string& path, GGArchiveCaching caching = GGArchiveCaching::OnDisk)
    {
        return openArchive(path.c_str(), GGArchiveLogging::Quiet, caching);
    }

    ScratchFolder m_folder;
    // Keeps errors and warnings apart. Tests compare whole lists, so one extra message fails them.
    LogCapture m_log;
};

using ArchiveScramble = ArchiveTest;

// The decoder straight from the layout's definition, one byte after the
// other, against which the word-at-a-time decoder is checked.
void referenceDescramble(std::vector<uint8_t>& bytes)
{
    // The chain starts as the buffer length cut to a byte, so 257 gives 1. Each output byte is
    // XORed with the previous intermediate value c, which means decoding has to run front to back.
    uint8_t chain = static_cast<uint8_t>(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(
            GGBuildSettings::kArchiveTable[i % 16] ^
            static_cast<uint8_t>((i % 256) * GGBuildSettings::kArchiveMultiplier) ^ bytes[i]);
        bytes[i] = static_cast<uint8_t>(c ^ chain);
        chain = c;
    }
}

TEST_F(ArchiveScramble, WholeBufferDecoderMatchesTheByteByByteDefinition)
{
    // Lengths 7, 8 and 9 sit around the eight-byte word. Lengths 255 to 257 sit where i % 256
    // wraps and the length no longer fits the chain's first byte. Length 0 checks the empty
    // buffer.
    for (size_t length : {0u, 1u, 7u, 8u, 9u, 255u, 256u, 257u, 1000u, 4099u}) {
        SCOPED_TRACE(length);
        // The length doubles as the seed, so every length gets different bytes.
        const std::string plain = patterned(length, static_cast<uint32_t>(length));
        std::vector<uint8_t> stored(plain.begin(), plain.end());
        scrambleWholeBuffer(stored);
        // The reference copy is taken before the in-place decode changes the stored bytes.
        std::vector<uint8_t> reference = stored;
        referenceDescramble(reference);
        EXPECT_EQ(std::string(reference.begin(), reference.end()), plain);
        descrambleWholeBuffer(stored);
        EXPECT_EQ(std::string(stored.begin(), stored.end()), plain);
    }
}

TEST_F(ArchiveScramble, StreamedBytesDecodeFromAnyPosition)
{
    // 1027 is not a multiple of eight, so the last word is partial. Cut to a byte it is 3, the
    // constant the key uses below.
    const int64_t size = 1027;
    const std::string plain = patterned(static_cast<size_t>(size), 7);
    std::vector<uint8_t> stored(plain.begin(), plain.end());
    // The same call both scrambles and, applied again with the same position and size, restores
    // the bytes. The loop below relies on this.
    scrambleStreamed(stored, 0, size);
    for (size_t i = 0; i < stored.size(); ++i) {
        // Unlike the whole-buffer form there is no chain. Each byte's key depends only on its
        // position and the entry's total size, so any byte can be decoded on its own.
        const uint8_t key =
            static_cast<uint8_t>(GGBuildSettings::kArchiveTable[i % 16] ^
                                 static_cast<uint8_t>((i % 256) * GGBuildSettings::kArchiveMultiplier) ^
                                 static_cast<uint8_t>(size));
        ASSERT_EQ(static_cast<uint8_t>(stored[i] ^ key), static_cast<uint8_t>(plain[i])) << "byte " << i;
    }
    // Pieces that start off the eight-byte grid decode on their own.
    std::string decoded;
    // Pieces are 3, 7, 15, 31… bytes long and start at 0, 3, 10, 25, 56, 119, 246, 501 and 1012.
    // The last piece is clipped to end at 1027.
    for (size_t from = 0, step = 3; from < stored.size(); from += step, step = step * 2 + 1) {
        std::vector<uint8_t> piece(stored.begin() + static_cast<long>(from),
                                   stored.begin() + static_cast<long>(std::min(stored.size(), from + step)));
        // The position given is the piece's offset inside the entry, and the size is always the
        // whole entry's, never the piece's.
        scrambleStreamed(piece, static_cast<int64_t>(from), size);
        decoded.append(piece.begin(), piece.end());
    }
    EXPECT_EQ(decoded, plain);
}

TEST_F(ArchiveScramble, OnlySoundBanksUseTheStreamingForm)
{
    // Only names ending in ".bank", in any letter case, get the streaming form. A bare "bank",
    // "bank.txt" and ".banks" all fall back to the whole-buffer form.
    EXPECT_EQ(scrambleFormForEntry("Music.bank"), GGScrambleForm::Streaming);
    EXPECT_EQ(scrambleFormForEntry("Master.strings.bank"), GGScrambleForm::Streaming);
    EXPECT_EQ(scrambleFormForEntry("SFX.BANK"), GGScrambleForm::Streaming);
    EXPECT_EQ(scrambleFormForEntry("bank.txt"), GGScrambleForm::WholeBuffer);
    EXPECT_EQ(scrambleFormForEntry("notes.banks"), GGScrambleForm::WholeBuffer);
    EXPECT_EQ(scrambleFormForEntry("bank"), GGScrambleForm::WholeBuffer);
}

using ArchiveWriter = ArchiveTest;

TEST_F(ArchiveWriter, StoresEachEntryInTheFormItsNameCallsFor)
{
    const std::string path = pack(m_folder, "two.devira", {{"a.txt", "abc"}, {"m.bank", "wxyz"}}, "guid-1");
    const std::string file = fileBytes(path);
    // Eight header bytes plus 3 and 4 payload bytes make the 15 the checks below read.
    ASSERT_GE(file.size(), 15u);

    // Entries are stored back to back in the order added: "abc" at 8, then "wxyz" at 11.
    std::vector<uint8_t> whole = {'a', 'b', 'c'};
    scrambleWholeBuffer(whole);
    EXPECT_EQ(file.substr(8, 3), std::string(whole.begin(), whole.end()));
    std::vector<uint8_t> streamed = {'w', 'x', 'y', 'z'};
    // The streamed entry is scrambled with position 0 relative to the entry, not its file offset
    // 11, and with the entry's size 4.
    scrambleStreamed(streamed, 0, 4);
    EXPECT_EQ(file.substr(11, 4), std::string(streamed.begin(), streamed.end()));

    // Listing reads the directory's names, offsets and sizes without registering the archive.
    const GGArchiveListing listing = listArchive(path.c_str());
    ASSERT_EQ(listing.status, kArchiveOk);
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[0].name, "a.txt");
    EXPECT_EQ(listing.entries[0].offset, 8);
    EXPECT_EQ(listing.entries[0].size, 3);
    EXPECT_EQ(listing.entries[1].name, "m.bank");
    EXPECT_EQ(listing.entries[1].offset, 11);
    EXPECT_EQ(listing.entries[1].size, 4);
    EXPECT_FALSE(usingArchives()) << "listing leaves the registry alone";
}

TEST_F(ArchiveWriter, RefusesNamesThatCouldNotBeLookedUp)
{
    const std::string path = m_folder.file("names.devira");
    // The longest accepted name is kMaxPackedNameLength bytes. One byte more is refused, and the
    // error text gives that limit as 255.
    const std::string longest(kMaxPackedNameLength, 'n');
    const std::string tooLong(kMaxPackedNameLength + 1, 'n');
    GGArchiveWriter writer(path.c_str());
    ASSERT_TRUE(writer.addEntry("room.derov", bytesOf("room")));
    ASSERT_TRUE(writer.addEntry(longest, bytesOf("longest")));
    struct Case {
        const char* name;
        std::string entry;
        std::string error;
    };
    // Rows run in order against the same writer. Each one must fail without adding an entry, which
    // is why the listing still counts two.
    const Case cases[] = {
        {"empty", "", "an entry needs a name"},
        {"tooLong", tooLong, "the entry name '" + tooLong + "' is longer than 255 bytes"},
        {"sameNameOtherCase", "ROOM.Derov",
         "the entry name 'ROOM.Derov' is taken by 'room.derov' (names are looked up in lower case)"},
        {"sameName", "room.derov", "the archive already holds an entry named 'room.derov'"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(writer.addEntry(row.entry, bytesOf("refused")));
        EXPECT_EQ(writer.error(), row.error);
    }
    ASSERT_TRUE(writer.finish(nullptr)) << writer.error();

    ASSERT_EQ(open(path), kArchiveOk);
    // Lookups ignore case, and the longest accepted name is still found.
    EXPECT_EQ(text(loadFile("ROOM.DEROV")), "room");
    EXPECT_EQ(text(loadFile(longest.c_str())), "longest");
    EXPECT_EQ(listArchive(path.c_str()).entries.size(), 2u);
}

TEST_F(ArchiveWriter, ReportsAnArchiveItCannotCreate)
{
    // The parent folder does not exist. The failure shows at the first add, with the system's
    // message, rather than at construction. Finish then fails too and leaves no file.
    const std::string path = m_folder.file("missing/out.devira");
    GGArchiveWriter writer(path.c_str());
    EXPECT_FALSE(writer.addEntry("a.txt", bytesOf("a")));
    EXPECT_EQ(writer.error(), "cannot write " + path + ": No such file or directory");
    EXPECT_FALSE(writer.finish(nullptr));
    EXPECT_FALSE(std::filesystem::exists(path));
}

using OpenArchive = ArchiveTest;

// Each opened archive gets a number counting from 1 in opening order. For the same lower-cased
// name the later archive wins, while entries found only in the earlier one are still served from
// it.
TEST_F(OpenArchive, LaterArchivesOverrideEarlierOnesWhateverTheCase)
{
    const std::string first =
        pack(m_folder, "Velmora.devira1", {{"room.derov", "first room"}, {"Only1.txt", "one"}});
    const std::string second = pack(m_folder, "Velmora.devira2", {{"Room.DEROV", "second room"}});
    ASSERT_EQ(open(first), kArchiveOk);
    ASSERT_EQ(open(second), kArchiveOk);

    EXPECT_EQ(text(loadFile("ROOM.DEROV")), "second room");
    EXPECT_EQ(text(loadFile("room.derov")), "second room");
    EXPECT_EQ(packedEntry("Room.derov")->archiveNumber, 2);
    EXPECT_EQ(text(loadFile("only1.TXT")), "one");
    EXPECT_EQ(packedEntry("only1.txt")->archiveNumber, 1);
    EXPECT_TRUE(m_log.errors().empty());
}

// Messages about a missing file say where it was looked for: the search
// paths, newest first, until archives open, then the archives that did.
TEST_F(OpenArchive, ContentLocationsNameTheSearchPathsUntilArchivesOpen)
{
    addSearchPath(m_folder.path().c_str());
    // Before any archive opens, the list holds the added search path followed by the Resources
    // folder next to the executable.
    const std::string resources = std::string(executableDirectory(nullptr)->view()) + "Resources/";
    EXPECT_EQ(contentLocations(), "the folders " + m_folder.path().string() + ", " + resources);

    const std::string first = pack(m_folder, "Velmora.devira1", {{"a", "a"}});
    const std::string second = pack(m_folder, "Velmora.devira2", {{"b", "b"}});
    ASSERT_EQ(open(first), kArchiveOk);
    // The third archive does not exist and fails to open, so it is left out of the list of
    // archives.
    EXPECT_NE(open((m_folder.path() / "Velmora.devira3").string()), kArchiveOk);
    ASSERT_EQ(open(second), kArchiveOk);
    EXPECT_EQ(contentLocations(), "the archives " + first + ", " + second);
}

TEST_F(OpenArchive, TheIdentifierIsTheLastGuidGiven)
{
    ASSERT_EQ(open(pack(m_folder, "a.devira", {{"a", "a"}}, "first-guid")), kArchiveOk);
    // An archive without a guid leaves the earlier identifier in place rather than clearing it.
    ASSERT_EQ(open(pack(m_folder, "b.devira", {{"b", "b"}})), kArchiveOk);
    EXPECT_EQ(text(archiveIdentifier()), "first-guid");
    ASSERT_EQ(open(pack(m_folder, "c.devira", {{"c", "c"}}, "third-guid")), kArchiveOk);
    EXPECT_EQ(text(archiveIdentifier()), "third-guid");
}

// What opening a refused archive should give: the status plus the exact error and warning lines
// logged.
struct Expectation {
    int status;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

struct FailureCase {
    const char* name;
    // Writes the archive at the path and says what opening it gives.
    std::function<Expectation(const std::string& path)> make;
};

const FailureCase kFailureCases[] = {
    {"missingFile",
     [](const std::string& path) {
         return Expectation{-101, {}, {"Can't open file '" + path + "'"}};
     }},
    {"headerCut",
     [](const std::string& path) {
         // Five bytes, fewer than the eight-byte header.
         std::ofstream(path, std::ios::binary) << "12345";
         return Expectation{-101, {}, {"GGLoadDataFromFile(" + path + ") wanted 8 bytes, got 5 bytes."}};
     }},
    {"directoryOffsetPastTheEnd",
     [](const std::string& path) {
         // The directory offset points past the end of the file, so reading it gets 0 bytes.
         writeRaw(path, {.payload = "data", .directoryBytes = "dirs", .directoryOffset = 1000});
         return Expectation{-1, {}, {"GGLoadDataFromFile(" + path + ") wanted 4 bytes, got 0 bytes."}};
     }},
    {"directorySizePastTheEnd",
     [](const std::string& path) {
         writeRaw(path, {.payload = "data", .directoryBytes = "0123456789", .directorySize = 1000});
         return Expectation{-1, {}, {"GGLoadDataFromFile(" + path + ") wanted 1000 bytes, got 10 bytes."}};
     }},
    {"directorySizeOfFourGigabytes",
     [](const std::string& path) {
         // The all-ones size appears in the warning as -1 bytes.
         writeRaw(path, {.payload = "data", .directoryBytes = "0123456789", .directorySize = 0xFFFFFFFFu});
         return Expectation{-1, {}, {"GGLoadDataFromFile(" + path + ") wanted -1 bytes, got 10 bytes."}};
     }},
    {"archiveCutShort",
     [](const std::string& path) {
         writeRaw(
             path,
             {.payload = "data", .directory = directoryOf({entryRecord("bad.txt", 8, 4)}), .cutBytes = 3});
         const std::string file = fileBytes(path);
         // Reads the directory size back from the header, because it depends on the encoded
         // dictionary's length. Only the low two bytes are used, which holds while that encoding
         // stays under 65536 bytes.
         const uint32_t size =
             static_cast<uint8_t>(file[4]) | static_cast<uint32_t>(static_cast<uint8_t>(file[5])) << 8;
         return Expectation{-1,
                            {},
                            {"GGLoadDataFromFile(" + path + ") wanted " + std::to_string(size) +
                             " bytes, got " + std::to_string(size - 3) + " bytes."}};
     }},
    {"directoryNotAValueTree",
     [](const std::string& path) {
         // Text instead of the binary form, so the directory cannot be decoded. Opening fails and
         // logs nothing.
         writeRaw(path, {.payload = "data", .directoryBytes = "files: [bad.txt]"});
         return Expectation{-1, {}, {}};
     }},
    {"emptyDirectory",
     [](const std::string& path) {
         writeRaw(path, {.payload = "data", .directoryBytes = ""});
         return Expectation{-1, {}, {}};
     }},
    {"noFilesList",
     [](const std::string& path) {
         // A valid directory that has no "files" list.
         GGDictionary* directory = dictionary();
         directory->setObject("guid", stringWithText("g"));
         writeRaw(path, {.payload = "data", .directory = directory});
         return Expectation{-101, {"Can't load devira " + path + "."}, {}};
     }},
    {"emptyFilesList",
     [](const std::string& path) {
         writeRaw(path, {.payload = "data", .directory = directoryOf({})});
         return Expectation{-101, {"Can't load devira " + path + "."}, {}};
     }},
    {"entryPastTheEnd",
     [](const std::string& path) {
         // The first record is valid, but the second runs past the end. The whole archive is
         // refused, so even the valid bad.txt must not be found.
         writeRaw(path, {.payload = "data",
                         .directory = directoryOf(
                             {entryRecord("bad.txt", 8, 4), entryRecord("far.txt", 9, 1 << 20)})});
         return Expectation{-101, {"Can't load devira " + path + "."}, {}};
     }},
    {"entryOffsetPastTheEnd",
     [](const std::string& path) {
         // A zero size does not excuse an offset beyond the file.
         writeRaw(path, {.payload = "data", .directory = directoryOf({entryRecord("bad.txt", 1 << 20, 0)})});
         return Expectation{-101, {"Can't load devira " + path + "."}, {}};
     }},
    {"negativeSize",
     [](const std::string& path) {
         writeRaw(path, {.payload = "data", .directory = directoryOf({entryRecord("bad.txt", 8, -4)})});
         return Expectation{-101, {"Can't load devira " + path + "."}, {}};
     }},
};

// A refused archive leaves the registry as it was: the archive opened before
// still serves its entries, none of the refused one's appear, and the next
// archive still counts as the second.
TEST_F(OpenArchive, RefusedArchivesLeaveTheRegistryUnchanged)
{
    // Each row starts from an empty registry, so good.devira is always archive 1.
    for (const FailureCase& row : kFailureCases) {
        SCOPED_TRACE(row.name);
        resetArchives();
        ASSERT_EQ(open(pack(m_folder, "good.devira", {{"keep.txt", "kept"}})), kArchiveOk);
        const std::string path = m_folder.file(std::string(row.name) + ".devira");
        const Expectation expected = row.make(path);
        // Cleared after the good archive opens and the row's file is written, so only the refused
        // open's messages are compared.
        m_log.clear();
        EXPECT_EQ(open(path), expected.status);
        EXPECT_EQ(m_log.errors(), expected.errors);
        EXPECT_EQ(m_log.warnings(), expected.warnings);

        EXPECT_FALSE(contentExists("bad.txt"));
        EXPECT_EQ(text(loadFile("keep.txt")), "kept");
        ASSERT_EQ(open(pack(m_folder, "next.devira", {{"next.txt", "next"}})), kArchiveOk);
        // Number 2 shows the refused archive did not use up a number.
        EXPECT_EQ(packedEntry("next.txt")->archiveNumber, 2);
    }
    // A null name has its own status and opens nothing.
    EXPECT_EQ(openArchive(nullptr, GGArchiveLogging::Quiet, GGArchiveCaching::OnDisk), kArchiveNullName);
}

TEST_F(OpenArchive, NamesLongerThanTheLookupBufferAreNeverFound)
{
    const std::string longest(kMaxPackedNameLength, 'n');
    const std::string tooLong(kMaxPackedNameLength + 1, 'n');
    // Written by hand because the writer refuses a name this long. The payload "abcd" gives two
    // 2-byte entries, at 8 and 10.
    const std::string path =
        writeRaw(m_folder.file("long.devira"),
                 {.payload = "abcd",
                  .directory = directoryOf({entryRecord(longest, 8, 2), entryRecord(tooLong, 10, 2)})});
    ASSERT_EQ(open(path), kArchiveOk);
    EXPECT_TRUE(contentExists(longest.c_str()));
    EXPECT_FALSE(contentExists(tooLong.c_str()));
    EXPECT_EQ(loadFile(tooLong.c_str()), nullptr);
    // The lookup fails and logs an error, yet the archive still opened.
    EXPECT_EQ(m_log.errors(), std::vector<std::string>{"Packed file " + tooLong + " not found."});
    EXPECT_EQ(listArchive(path.c_str()).entries.size(), 2u) << "the directory itself still lists both";
}

TEST_F(OpenArchive, AnInMemoryCopyServesEntriesAfterTheFileIsGone)
{
    const std::string first = pack(m_folder, "one.devira", {{"a.txt", "alpha"}});
    const std::string second = pack(m_folder, "two.devira", {{"b.txt", "beta"}});
    // Only the first archive opened in memory is kept as a copy. The second in-memory open warns
    // and is read from disk afterwards.
    ASSERT_EQ(open(first, GGArchiveCaching::InMemory), kArchiveOk);
    ASSERT_EQ(open(second, GGArchiveCaching::InMemory), kArchiveOk);
    EXPECT_EQ(m_log.warnings(), std::vector<std::string>{"Trying to cache multi packfiles."});
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    m_log.clear();

    EXPECT_EQ(text(loadFile("a.txt")), "alpha");
    // With its file removed, the second archive's entry fails with both a warning and an error,
    // while the copied one still loads.
    EXPECT_EQ(loadFile("b.txt"), nullptr) << "only one archive is copied";
    EXPECT_EQ(m_log.warnings(), std::vector<std::string>{"Can't open file '" + second + "'"});
    EXPECT_EQ(m_log.errors(), std::vector<std::string>{"Packed file " + second + " not found."});
}

using LoadFile = ArchiveTest;

// Before any archive opens, relative names come from the search paths and a missing one gives null
// with no error. After an archive opens, relative names are looked up only in archives and a miss
// logs an error. Absolute paths are still read from disk.
TEST_F(LoadFile, OnceArchivesAreOpenRelativeNamesComeOnlyFromThem)
{
    const std::string loose = m_folder.put("loose/notes.txt", "loose notes");
    addSearchPath(m_folder.file("loose").c_str());
    EXPECT_EQ(text(loadFile("notes.txt")), "loose notes");
    EXPECT_EQ(loadFile("missing.txt"), nullptr);
    EXPECT_TRUE(m_log.errors().empty()) << "without archives a missing file is no error";

    ASSERT_EQ(open(pack(m_folder, "content.devira", {{"other.txt", "other"}})), kArchiveOk);
    EXPECT_FALSE(contentExists("notes.txt"));
    EXPECT_EQ(loadFile("notes.txt"), nullptr);
    EXPECT_EQ(m_log.errors(), std::vector<std::string>{"Packed file notes.txt not found."});
    EXPECT_EQ(text(loadFile(loose.c_str())), "loose notes") << "absolute names are read directly";
    // Text loading follows the same case-insensitive lookup as loadFile.
    EXPECT_EQ(text(loadText("OTHER.txt")), "other");
}

// One language row: the entries present, the current language, the name asked for, the lookup mode
// and the content expected back.
struct LanguageCase {
    const char* name;
    std::vector<Content> contents;
    const char* language;
    const char* asked;
    GGLanguageLookup lookup;
    const char* expected;
};

// With Variant lookup, each lower-case "_en" in the asked name becomes "_" plus the language. If
// no such variant exists, the asked name is used as is. AsNamed lookup, an empty language or an
// upper-case "_EN" all leave the name unchanged.
const LanguageCase kLanguageCases[] = {
    {"variantPresent",
     {{"Text_en.tsv", "english"}, {"Text_de.tsv", "deutsch"}},
     "de",
     "Text_en.tsv",
     GGLanguageLookup::Variant,
     "deutsch"},
    {"variantMissing",
     {{"Text_en.tsv", "english"}},
     "de",
     "Text_en.tsv",
     GGLanguageLookup::Variant,
     "english"},
    {"asNamed",
     {{"Text_en.tsv", "english"}, {"Text_de.tsv", "deutsch"}},
     "de",
     "Text_en.tsv",
     GGLanguageLookup::AsNamed,
     "english"},
    {"noLanguage",
     {{"Text_en.tsv", "english"}, {"Text_de.tsv", "deutsch"}},
     "",
     "Text_en.tsv",
     GGLanguageLookup::Variant,
     "english"},
    {"upperCaseMarkerIsNotReplaced",
     {{"Text_EN.tsv", "english"}, {"Text_de.tsv", "deutsch"}},
     "de",
     "Text_EN.tsv",
     GGLanguageLookup::Variant,
     "english"},
    {"everyMarkerReplaced",
     {{"a_en.b_en.txt", "english"}, {"a_fr.b_fr.txt", "francais"}},
     "fr",
     "a_en.b_en.txt",
     GGLanguageLookup::Variant,
     "francais"},
};

// The same table runs from archives and from loose files in a search path.
TEST_F(LoadFile, PrefersTheCurrentLanguagesVariant)
{
    for (const bool archived : {true, false}) {
        for (const LanguageCase& row : kLanguageCases) {
            SCOPED_TRACE(std::string(row.name) + (archived ? " from an archive" : " from loose files"));
            resetArchives();
            resetSearchPaths();
            // A fresh folder per row keeps one row's loose files and archive out of the next. It
            // is removed when the iteration ends.
            const ScratchFolder folder;
            const std::string archive = folder.file("content.devira");
            GGArchiveWriter writer(archive.c_str());
            for (const Content& content : row.contents) {
                // Every entry goes both into the archive and into the loose folder, so both runs
                // read the same table.
                folder.put("loose/" + content.name, content.bytes);
                ASSERT_TRUE(writer.addEntry(content.name, bytesOf(content.bytes)));
            }
            ASSERT_TRUE(writer.finish(nullptr));
            if (archived)
                ASSERT_EQ(open(archive), kArchiveOk);
            else
                addSearchPath(folder.file("loose").c_str());
            setCurrentLanguage(row.language);
            EXPECT_EQ(text(loadFile(row.asked, row.lookup)), row.expected);
        }
    }
    // Fallback rows log no error in either run.
    EXPECT_TRUE(m_log.errors().empty());
}

TEST_F(LoadFile, DictionaryFromArchiveNamesTheFileThatDoesNotParse)
{
    // "a: b: c" has a second colon where the parser wants a value, so it does not parse.
    ASSERT_EQ(
        open(pack(m_folder, "data.devira", {{"good.txt", "name: hero\nsize: 3"}, {"bad.txt", "a: b: c"}})),
        kArchiveOk);
    GGDictionary* good = asDictionary(dictionaryFromArchive("good.txt", nullptr));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->getInt("size", 0), 3);
    EXPECT_TRUE(m_log.errors().empty());

    // A parse failure logs the parser's warning and then an error that names the file and repeats
    // the message in parentheses.
    EXPECT_EQ(dictionaryFromArchive("bad.txt", nullptr), nullptr);
    EXPECT_EQ(m_log.warnings(), std::vector<std::string>{"JSON Parse error: Missing = or : around line 1"});
    EXPECT_EQ(m_log.errors(),
              std::vector<std::string>{"Failed to create GGDictionary from packed file bad.txt "
                                       "(BJSON Parse error: Missing = or : around line 1)"});

    m_log.clear();
    // A missing entry logs two errors: the lookup's, then the dictionary error with empty
    // parentheses.
    EXPECT_EQ(dictionaryFromArchive("absent.txt", nullptr), nullptr);
    EXPECT_EQ(m_log.errors(),
              (std::vector<std::string>{"Packed file absent.txt not found.",
                                        "Failed to create GGDictionary from packed file absent.txt ()"}));
}

// One scaled row: the entries present, the display scale, the asked name, an optional extension
// that replaces the asked one, the expected resolved name (null when none) and the scale reported.
struct ScaledCase {
    const char* name;
    std::vector<const char*> present;
    float displayScale;
    const char* asked;
    const char* extension;
    const char* expected;
    float scale;
};

// The rows show @4x chosen at display scale 4, @2x at 2 and at 3, and @1x at 1. At 1.5 with only
// @4x and the plain name, the plain name wins at scale 1. A name that already carries "@" is not
// resolved, and a miss gives null at scale 1.
const ScaledCase kScaledCases[] = {
    {"fourTimes", {"bg@4x.png", "bg@2x.png", "bg@1x.png", "bg.png"}, 4, "bg.png", nullptr, "bg@4x.png", 4},
    {"twoIsNotAboveTwo",
     {"bg@4x.png", "bg@2x.png", "bg@1x.png", "bg.png"},
     2,
     "bg.png",
     nullptr,
     "bg@2x.png",
     2},
    {"oneTakesOneTimes",
     {"bg@4x.png", "bg@2x.png", "bg@1x.png", "bg.png"},
     1,
     "bg.png",
     nullptr,
     "bg@1x.png",
     1},
    {"fallsToTwoTimes", {"bg@2x.png", "bg.png"}, 3, "bg.png", nullptr, "bg@2x.png", 2},
    {"fallsToThePlainName", {"bg@4x.png", "bg.png"}, 1.5f, "bg.png", nullptr, "bg.png", 1},
    {"extensionReplaced", {"bg@2x.png", "bg.jpg"}, 2, "bg.jpg", ".png", "bg@2x.png", 2},
    {"nameWithoutExtension", {"bg@2x"}, 2, "bg", nullptr, "bg@2x", 2},
    {"atSignLeftUnresolved", {"bg@2x.png"}, 2, "bg@2x.png", nullptr, nullptr, 1},
    {"nothingThere", {"other.png"}, 4, "bg.png", nullptr, nullptr, 1},
};

TEST_F(LoadFile, ScaledVariantsFollowTheDisplayScale)
{
    for (const ScaledCase& row : kScaledCases) {
        SCOPED_TRACE(row.name);
        resetArchives();
        const ScratchFolder folder;
        const std::string archive = folder.file("images.devira");
        GGArchiveWriter writer(archive.c_str());
        for (const char* name : row.present)
            ASSERT_TRUE(writer.addEntry(name, bytesOf(name)));
        ASSERT_TRUE(writer.finish(nullptr));
        ASSERT_EQ(open(archive), kArchiveOk);
        setDisplayScale(row.displayScale);
        // The asked name's extension is swapped for the given one before variants are tried, as
        // the extensionReplaced row shows.
        const GGScaledVariant variant = resolveScaledVariant(row.asked, row.extension);
        EXPECT_EQ(text(variant.name), row.expected ? row.expected : "(null)");
        EXPECT_EQ(variant.scale, row.scale);
    }
}

using ReadStream = ArchiveTest;

// Reads until readStream returns 0 or less. Small chunks such as 7 make reads cross the eight-byte
// grid.
std::string readAll(GGReadStream& stream, size_t chunk)
{
    std::string bytes;
    std::vector<uint8_t> buffer(chunk);
    for (int64_t got; (got = readStream(stream, buffer)) > 0;)
        bytes.append(buffer.begin(), buffer.begin() + got);
    return bytes;
}

TEST_F(ReadStream, DecodesArchiveEntriesFromAnyPosition)
{
    const std::string music = patterned(5000, 3);
    ASSERT_EQ(
        open(pack(m_folder, "sound.devira", {{"before.txt", "shifts the entry"}, {"Music.bank", music}})),
        kArchiveOk);

    // Two streams on the same entry, opened by differently cased names, keep separate positions.
    GGStreamOpening first = openStream("MUSIC.BANK");
    ASSERT_EQ(first.status, kArchiveOk);
    EXPECT_EQ(first.size, 5000);
    GGStreamOpening second = openStream("music.bank");
    ASSERT_EQ(second.status, kArchiveOk);

    EXPECT_EQ(readAll(*first.stream, 7), music);
    ASSERT_TRUE(seekStream(*second.stream, 4001));
    std::vector<uint8_t> buffer(100);
    ASSERT_EQ(readStream(*second.stream, buffer), 100);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), music.substr(4001, 100));
    ASSERT_TRUE(seekStream(*first.stream, 4990));
    // A read near the end returns only the bytes left in the entry, here 10 of the 100 asked.
    ASSERT_EQ(readStream(*first.stream, buffer), 10) << "never past the end of the entry";
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 10), music.substr(4990));
    EXPECT_EQ(readStream(*first.stream, buffer), 0);
    // Seeking beyond the end succeeds, but reading there gives 0. A negative position is refused.
    ASSERT_TRUE(seekStream(*first.stream, 9000));
    EXPECT_EQ(readStream(*first.stream, buffer), 0);
    EXPECT_FALSE(seekStream(*first.stream, -1));
    // The stream is moved in, so this test holds no pointer to it afterwards.
    closeStream(std::move(first.stream));

    // A missing name and a null name both give kArchiveUnusable.
    EXPECT_EQ(openStream("missing.bank").status, kArchiveUnusable);
    EXPECT_EQ(openStream(nullptr).status, kArchiveUnusable);
}

TEST_F(ReadStream, ReadsLooseFilesThroughTheSearchPaths)
{
    // A loose file is read as stored, with no descrambling. Its 16 bytes give the size, and
    // seeking to 6 leaves "bank bytes".
    m_folder.put("Sounds/Master.bank", "plain bank bytes");
    addSearchPath(m_folder.file("Sounds").c_str());
    GGStreamOpening opening = openStream("Master.bank");
    ASSERT_EQ(opening.status, kArchiveOk);
    EXPECT_EQ(opening.size, 16);
    ASSERT_TRUE(seekStream(*opening.stream, 6));
    EXPECT_EQ(readAll(*opening.stream, 4), "bank bytes");
    EXPECT_EQ(openStream("Other.bank").status, kArchiveUnusable);
}

} // namespace
