// Saved-game files: every field comes back as written, files are written
// whole into a folder made on demand, and damaged, truncated, foreign or
// newer files are refused with their reason, never read past their end.
#include "core/GGSaveFile.h"

#include "LogCapture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// Where the fields sit in a file whose engine build and game identity are
// empty (docs/saves.md).
constexpr size_t kVersionAt = 8;
constexpr size_t kLengthAt = 12;
constexpr size_t kPreambleChecksumAt = 16;
// With both identity texts empty, the build length is a two-byte field and the title's two-byte
// length follows at a fixed offset; a longer build or identity pushes the title's length further
// along.
constexpr size_t kBuildLengthAt = 36;
constexpr size_t kTitleLengthAt = 40;
// The magic is the eight bytes checked as "VELMSAVE"; damage inside them is reported as "not a
// save file" rather than as a checksum mismatch.
constexpr size_t kMagicBytes = 8;

// Body and thumbnail hold NULs and a PNG-like signature, so binary bytes must survive as they are,
// and 3725.25 is exactly representable as a double.
GGSaveFile filledSave()
{
    GGSaveFile save;
    save.header.engineBuild = "0.9 build 122";
    save.header.gameIdentity = "hollow-lantern-demo 3f2a";
    save.header.time = 1718000000;
    save.header.playTime = 3725.25;
    save.header.title = "By the old well";
    save.header.room = "Well";
    save.body = {0x00, 0x62, 0x00, 0x00, 0xFF, 0x10, 0x00};
    save.thumbnail = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0x00, 0x00};
    return save;
}

// The version is compared with the current format rather than with the wanted save's field, so a
// case never has to set it.
void expectSameSave(const GGSaveFile& got, const GGSaveFile& wanted)
{
    EXPECT_EQ(got.header.formatVersion, kSaveFormatVersion);
    EXPECT_EQ(got.header.engineBuild, wanted.header.engineBuild);
    EXPECT_EQ(got.header.gameIdentity, wanted.header.gameIdentity);
    EXPECT_EQ(got.header.time, wanted.header.time);
    // Bit for bit: a play time is not rounded on its way through the file.
    EXPECT_EQ(std::bit_cast<uint64_t>(got.header.playTime), std::bit_cast<uint64_t>(wanted.header.playTime));
    EXPECT_EQ(got.header.title, wanted.header.title);
    EXPECT_EQ(got.header.room, wanted.header.room);
    EXPECT_EQ(got.body, wanted.body);
    EXPECT_EQ(got.thumbnail, wanted.thumbnail);
}

// Writes the low COUNT bytes of VALUE, least significant first, with no bounds check: 0x1234 with
// count 2 at 40 puts 0x34 at 40 and 0x12 at 41, and any higher bytes of VALUE are dropped.
void putLittle(std::vector<uint8_t>& bytes, size_t at, uint64_t value, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// zlib CRC-32 of the first COUNT bytes, seeded with 0.
uint32_t crc(const std::vector<uint8_t>& bytes, size_t count)
{
    return static_cast<uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(count)));
}

// Gives edited bytes checksums that hold again, as a hostile file would
// have: the preamble's over its first sixteen bytes, the file's over
// everything before its last four.
std::vector<uint8_t> sealed(std::vector<uint8_t> bytes)
{
    // The preamble checksum goes first because the file checksum covers its four bytes too; the
    // other order would leave the file checksum stale.
    putLittle(bytes, kPreambleChecksumAt, crc(bytes, kPreambleChecksumAt), 4);
    putLittle(bytes, bytes.size() - 4, crc(bytes, bytes.size() - 4), 4);
    return bytes;
}

// Success maps to "decoded", so a single string comparison can check either a success or a
// particular refusal.
std::string refusalOf(std::span<const uint8_t> bytes)
{
    std::string reason;
    const std::optional<GGSaveFile> save = decodeSaveFile(bytes, &reason);
    return save ? "decoded" : reason;
}

// The cases cover an empty thumbnail, a default save, texts exactly at their limits, a negative
// time, a play time of 0.1 (not exact in binary), and a title with an embedded NUL that a C-string
// path would cut short.
TEST(SaveFile, EveryFieldComesBackAsWritten)
{
    GGSaveFile emptyThumbnail = filledSave();
    emptyThumbnail.thumbnail.clear();
    GGSaveFile atTheLimits = filledSave();
    atTheLimits.header.engineBuild.assign(kSaveIdentityMaxBytes, 'b');
    atTheLimits.header.gameIdentity.assign(kSaveIdentityMaxBytes, 'g');
    atTheLimits.header.title.assign(kSaveTitleMaxBytes, 't');
    atTheLimits.header.room.assign(kSaveRoomMaxBytes, 'r');
    GGSaveFile oddNumbers = filledSave();
    oddNumbers.header.time = -86400;
    oddNumbers.header.playTime = 0.1;
    GGSaveFile textsWithNuls = filledSave();
    textsWithNuls.header.title = std::string("a\0b", 3);
    const struct {
        const char* name;
        GGSaveFile save;
    } cases[] = {
        {"every field", filledSave()},    {"no thumbnail", emptyThumbnail},
        {"nothing at all", GGSaveFile{}}, {"texts at their limits", atTheLimits},
        {"odd numbers", oddNumbers},      {"texts with NULs", textsWithNuls},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> bytes = encodeSaveFile(row.save);
        // An empty vector is how the encoder refuses, so this shows that texts exactly at their
        // limits are still accepted.
        ASSERT_FALSE(bytes.empty());
        std::string reason;
        const std::optional<GGSaveFile> decoded = decodeSaveFile(bytes, &reason);
        ASSERT_TRUE(decoded) << reason;
        expectSameSave(*decoded, row.save);
    }
}

TEST(SaveFile, StartsWithTheMagicTheVersionAndItsOwnLengthLittleEndian)
{
    const std::vector<uint8_t> bytes = encodeSaveFile(filledSave());
    ASSERT_GT(bytes.size(), kPreambleChecksumAt);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + kMagicBytes), "VELMSAVE");
    // The version takes four little-endian bytes, so only the first one holds kSaveFormatVersion.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kVersionAt, bytes.begin() + kLengthAt),
              (std::vector<uint8_t>{kSaveFormatVersion, 0, 0, 0}));
    const size_t size = bytes.size();
    // Only the low two bytes of the length can be non-zero here, because this save encodes to well
    // under 65536 bytes; for a 120-byte file the expected bytes are {120, 0, 0, 0}.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kLengthAt, bytes.begin() + kPreambleChecksumAt),
              (std::vector<uint8_t>{static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0}));
}

TEST(SaveFile, TextsOverTheirLimitsAreNotWritten)
{
    const ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder.file("slot-01.sav");
    ASSERT_TRUE(writeSaveFile(path.c_str(), filledSave()));
    // Taken once, before the loop, so every refused write can be shown to leave the slot byte for
    // byte as it was.
    const std::string before = fileBytes(path);
    const struct {
        const char* name;
        std::string GGSaveHeader::*member;
        size_t limit;
    } cases[] = {
        {"engine build", &GGSaveHeader::engineBuild, kSaveIdentityMaxBytes},
        {"game identity", &GGSaveHeader::gameIdentity, kSaveIdentityMaxBytes},
        {"title", &GGSaveHeader::title, kSaveTitleMaxBytes},
        {"room", &GGSaveHeader::room, kSaveRoomMaxBytes},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        GGSaveFile save = filledSave();
        (save.header.*row.member).assign(row.limit + 1, 'x');
        EXPECT_TRUE(encodeSaveFile(save).empty());
        // A fresh capture on each pass counts only that case's warnings.
        const LogCapture log;
        EXPECT_FALSE(writeSaveFile(path.c_str(), save));
        EXPECT_EQ(log.warnings(), std::vector<std::string>{"Cannot save " + path + ": the " + row.name +
                                                           " is longer than the save format allows"});
        EXPECT_EQ(fileBytes(path), before);
    }
}

TEST(SaveFile, AFileAtTheSizeLimitIsWrittenAndOneByteMoreIsNot)
{
    GGSaveFile save;
    // The frame is what an empty save costs; the body fills the rest, and the size check confirms
    // that each body byte adds exactly one byte to the file.
    const size_t frame = encodeSaveFile(save).size();
    save.body.assign(kSaveFileMaxBytes - frame, 0x5A);
    const std::vector<uint8_t> atLimit = encodeSaveFile(save);
    EXPECT_EQ(atLimit.size(), kSaveFileMaxBytes);
    EXPECT_EQ(refusalOf(atLimit), "decoded");
    // One thumbnail byte makes the file kSaveFileMaxBytes + 1, which the encoder refuses by
    // returning an empty vector.
    save.thumbnail.push_back(0);
    EXPECT_TRUE(encodeSaveFile(save).empty());
}

TEST(SaveFile, IsWrittenIntoAFolderMadeWhenMissingAndReadBack)
{
    const ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder.file("Saves/slot-07.sav");
    std::string reason;
    // Reading before the first write shows that a missing slot is reported as "missing", not as
    // unreadable.
    EXPECT_FALSE(readSaveFile(path.c_str(), &reason));
    EXPECT_EQ(reason, "missing");

    ASSERT_TRUE(writeSaveFile(path.c_str(), filledSave()));
    GGSaveFile newer = filledSave();
    newer.header.title = "At the lighthouse";
    newer.body.assign(3000, 0);
    // The second save has a 3000-byte body, so it replaces a smaller file; the size check below
    // shows the slot holds exactly the new encoding and nothing more.
    ASSERT_TRUE(writeSaveFile(path.c_str(), newer));
    const std::optional<GGSaveFile> read = readSaveFile(path.c_str(), &reason);
    ASSERT_TRUE(read) << reason;
    expectSameSave(*read, newer);
    EXPECT_EQ(fileBytes(path).size(), encodeSaveFile(newer).size());
    // No temporary is left beside the slot.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "Saves"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"slot-07.sav"});
}

TEST(SaveFile, AFolderThatCannotBeMadeFailsTheWriteWithAWarning)
{
    const ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    // A file stands where the folder should be.
    const std::string blocker = folder.put("Saves", "not a folder");
    const std::string path = folder.file("Saves/slot-01.sav");
    const LogCapture log;
    EXPECT_FALSE(writeSaveFile(path.c_str(), filledSave()));
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.warnings()[0].starts_with("Cannot make the folder " + folder.file("Saves") + ": "))
        << log.warnings()[0];
    EXPECT_EQ(fileBytes(blocker), "not a folder");
}

TEST(SaveFile, ReadingRefusesWhatIsNotAReadableSaveOfAPlausibleSize)
{
    const ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string tooLarge = folder.file("huge.sav");
    {
        const std::vector<uint8_t> start = encodeSaveFile(filledSave());
        folder.put("huge.sav", std::string(start.begin(), start.end()));
        // Sparse: the size is what counts, nothing is ever written there.
        ASSERT_EQ(::truncate(tooLarge.c_str(), static_cast<off_t>(kSaveFileMaxBytes) + 1), 0);
    }
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"a folder", folder.path().string(), "unreadable: Is a directory"},
        {"a file too large", tooLarge, "too large for a save file"},
        {"an empty file", folder.put("empty.sav", ""), "truncated"},
        {"a text file", folder.put("notes.sav", "Dear diary, today I saved the game."), "not a save file"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::string reason;
        EXPECT_FALSE(readSaveFile(row.path.c_str(), &reason));
        EXPECT_EQ(reason, row.reason);
    }
}

TEST(SaveFile, AFileCutAtAnyLengthIsTruncated)
{
    const std::vector<uint8_t> bytes = encodeSaveFile(filledSave());
    // Every prefix counts as truncated, even one that cuts into the magic, so a 5-byte start gives
    // "truncated" rather than "not a save file".
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_EQ(refusalOf(std::span(bytes).first(length)), "truncated") << "cut at " << length;
}

TEST(SaveFile, AnyFlippedByteIsCaughtByTheMagicOrAChecksum)
{
    const std::vector<uint8_t> bytes = encodeSaveFile(filledSave());
    // Masks flip the lowest bit, the highest bit, and all bits of every byte in turn, the checksum
    // bytes included.
    for (const uint8_t mask : {0x01, 0x80, 0xFF}) {
        for (size_t at = 0; at < bytes.size(); ++at) {
            std::vector<uint8_t> flipped = bytes;
            flipped[at] ^= mask;
            EXPECT_EQ(refusalOf(flipped), at < kMagicBytes ? "not a save file" : "checksum mismatch")
                << "byte " << at << " flipped by " << int{mask};
        }
    }
}

// Files whose checksums hold but whose content does not: what a hostile
// or a newer file looks like to this reader.
TEST(SaveFile, FilesThatLieAboutTheirLayoutAreRefused)
{
    GGSaveFile plain;
    plain.header.title = "t";
    plain.body = {1, 2, 3};
    const std::vector<uint8_t> base = encodeSaveFile(plain);
    // The title length is followed by its one byte "t" and then the empty room's two-byte length:
    // 40 + 2 + 1 + 2 = 45. The body then runs from 49 to 51, which puts the thumbnail's length at
    // 52.
    const size_t bodyLengthAt = kTitleLengthAt + 2 + 1 + 2;
    const size_t thumbnailLengthAt = bodyLengthAt + 4 + plain.body.size();
    // Each edit is resealed, so any refusal has to come from the layout checks and not from a
    // checksum.
    const auto edited = [&base](size_t at, uint64_t value, size_t count) {
        std::vector<uint8_t> bytes = base;
        putLittle(bytes, at, value, count);
        return sealed(bytes);
    };
    // One more title byte than allowed, with the file's length grown to
    // hold it.
    std::vector<uint8_t> longTitle = base;
    // The inserted bytes sit in front of the existing "t", making the title kSaveTitleMaxBytes + 1
    // bytes long to match its new length field.
    longTitle.insert(longTitle.begin() + kTitleLengthAt + 2, kSaveTitleMaxBytes, 't');
    putLittle(longTitle, kTitleLengthAt, kSaveTitleMaxBytes + 1, 2);
    putLittle(longTitle, kLengthAt, longTitle.size(), 4);
    // A byte the layout does not account for, before the checksum.
    std::vector<uint8_t> stray = base;
    // Inserted before the trailing four checksum bytes, with the length grown to match, so only
    // the layout disagrees.
    stray.insert(stray.end() - 4, 0x00);
    putLittle(stray, kLengthAt, stray.size(), 4);
    // Left unsealed and with its length unchanged, so the extra byte lies past the end the header
    // declares.
    std::vector<uint8_t> trailing = base;
    trailing.push_back(0x00);

    const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    // A version of 2 shows the number in the reason, while version 0, lengths outside the limits,
    // and inner lengths that overrun or fall short are "damaged header"; a declared length one
    // past the real end is "truncated" instead.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"a picture", std::vector<uint8_t>(png.begin(), png.end()), "not a save file"},
        {"a newer format", edited(kVersionAt, kSaveFormatVersion + 1, 4),
         "made by a newer engine (format 2)"},
        {"a far newer format", edited(kVersionAt, 0xFFFFFFFF, 4),
         "made by a newer engine (format 4294967295)"},
        {"format 0", edited(kVersionAt, 0, 4), "damaged header"},
        {"a length past the limit", edited(kLengthAt, kSaveFileMaxBytes + 1, 4), "damaged header"},
        {"a length below the frame", edited(kLengthAt, 23, 4), "damaged header"},
        {"a length past the end", edited(kLengthAt, base.size() + 1, 4), "truncated"},
        {"a text longer than the file", edited(kBuildLengthAt, 0xFFFF, 2), "damaged header"},
        {"a title over its limit", sealed(longTitle), "damaged header"},
        {"a body longer than the file", edited(bodyLengthAt, 0xFFFFFFFF, 4), "damaged header"},
        {"a body shorter than its bytes", edited(bodyLengthAt, 2, 4), "damaged header"},
        {"a thumbnail past the end", edited(thumbnailLengthAt, 1, 4), "damaged header"},
        {"a stray byte", sealed(stray), "damaged header"},
        {"a byte past the length", trailing, "longer than its header says"},
    };
    // The row name goes into the failure message, because these expectations do not use a scoped
    // trace.
    for (const auto& row : cases)
        EXPECT_EQ(refusalOf(row.bytes), row.reason) << row.name;
}

TEST(SaveFile, TheReasonMayBeLeftOut)
{
    // A null reason pointer is accepted by both decoding an empty span and reading a path that
    // does not exist.
    EXPECT_FALSE(decodeSaveFile({}, nullptr));
    EXPECT_FALSE(readSaveFile("/no/such/folder/slot-01.sav", nullptr));
}

} // namespace
