// Reader and writer of the sound bank format. Every record is read through
// one bounds-checked cursor; counts are checked against the bytes left before
// anything is reserved, and references between records are checked once the
// whole bank is read.
#include "sound/GGSoundBank.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace {

// Magic (4 bytes), version (u16), kind (u16) and chunk count (u32).
constexpr size_t kHeaderSize = 12;
// Tag and size, both u32; the size counts only the bytes after this header.
constexpr size_t kChunkHeaderSize = 8;

// Packs the four characters little-endian, the order Writer::u32 writes, so a tag's bytes on disk
// read as its text: "SMPL" is stored as 'S','M','P','L'.
constexpr uint32_t makeTag(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

constexpr uint32_t kTagSamples = makeTag("SMPL");
constexpr uint32_t kTagEvents = makeTag("EVNT");
// DATA has no row in kChunkReaders; the reader skips it and reaches sample bytes through the
// offsets in SMPL.
constexpr uint32_t kTagData = makeTag("DATA");
constexpr uint32_t kTagBuses = makeTag("BUSS");
constexpr uint32_t kTagVCAs = makeTag("VCAS");
constexpr uint32_t kTagPaths = makeTag("PATH");

// Smallest size of one record of each table, used to refuse a count that
// cannot fit before anything is allocated for it.
constexpr size_t kMinSampleRecord = 12 + 2;
// Event: id, bus, then pick, flags and a reserved u16 (4 bytes), five floats, the sample count and
// the parameter count; the indices and parameters that follow may number zero.
constexpr size_t kMinEventRecord = 4 + 4 + 4 + 5 * 4 + 4 + 2;
// Parameter: 2-byte name length, target byte and three floats.
constexpr size_t kMinParameterRecord = 2 + 1 + 3 * 4;
constexpr size_t kMinBusRecord = 12;
// VCA: id, volume and 16-bit bus count.
constexpr size_t kMinVCARecord = 4 + 4 + 2;
constexpr size_t kMinPathRecord = 4 + 2;

// Non-printable bytes become '?', so an unknown tag still gives a readable four-character message.
std::string tagText(uint32_t tag)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xff);
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text;
}

// Reads little-endian fields from one span and fails rather than running past its end. Several
// cursors may share one error string; the first message wins. Once it is set, every read returns
// zero or empty without moving, so a reader can read a whole record and test failed() once.
class Cursor {
  public:
    Cursor(std::span<const uint8_t> bytes, std::string& error) : m_bytes(bytes), m_error(error) {}

    bool failed() const { return !m_error.empty(); }
    size_t left() const { return m_bytes.size() - m_at; }

    bool fail(std::string message)
    {
        if (m_error.empty())
            m_error = std::move(message);
        return false;
    }

    // Returns false without a message of its own when an earlier failure exists, which keeps that
    // first message.
    bool need(size_t count, const char* what)
    {
        if (failed())
            return false;
        if (count > left())
            return fail(std::string(what) + " runs past the end of its chunk");
        return true;
    }

    uint8_t u8(const char* what)
    {
        if (!need(1, what))
            return 0;
        return m_bytes[m_at++];
    }
    uint16_t u16(const char* what)
    {
        if (!need(2, what))
            return 0;
        // Low byte first: bytes 34 12 give 0x1234.
        const uint16_t value = static_cast<uint16_t>(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
        m_at += 2;
        return value;
    }
    uint32_t u32(const char* what)
    {
        if (!need(4, what))
            return 0;
        uint32_t value = 0;
        // Built from the last byte down: bytes 01 02 03 04 give 0x04030201.
        for (int i = 3; i >= 0; --i)
            value = value << 8 | m_bytes[m_at + static_cast<size_t>(i)];
        m_at += 4;
        return value;
    }
    // Any float that is not finite is refused: gains and distances feed the
    // mixer directly.
    float f32(const char* what)
    {
        const uint32_t bits = u32(what);
        float value = 0;
        // memcpy reinterprets the bits without the aliasing problems a pointer cast would have.
        std::memcpy(&value, &bits, sizeof value);
        if (!failed() && !std::isfinite(value)) {
            fail(std::string(what) + " is not a finite number");
            return 0;
        }
        return value;
    }
    // A u16 length, then that many bytes with no terminator. If the length read failed, need()
    // returns false and nothing is consumed.
    std::string text(const char* what)
    {
        const uint16_t length = u16(what);
        if (!need(length, what))
            return {};
        std::string value(reinterpret_cast<const char*>(m_bytes.data() + m_at), length);
        m_at += length;
        return value;
    }
    // A count of records of at least recordSize bytes each.
    uint32_t count(size_t recordSize, const char* what)
    {
        const uint32_t value = u32(what);
        // Checked against the bytes left before the caller reserves. With 20 bytes left and
        // 14-byte sample records, a count of 2 is refused (20 / 14 = 1), so a bogus count cannot
        // cause a huge allocation.
        if (!failed() && value > left() / recordSize) {
            fail(std::string(what) + " count " + std::to_string(value) +
                 " is larger than its chunk can hold");
            return 0;
        }
        return value;
    }

  private:
    std::span<const uint8_t> m_bytes;
    // Position within m_bytes; only reads that need() has approved move it.
    size_t m_at = 0;
    // Shared by reference with other cursors, so it must outlive this one.
    std::string& m_error;
};

// Each record is the codec byte, flags byte, reserved u16, offset, size and name. Offsets and
// sizes are checked against the file only later, in checkReferences.
void readSamples(Cursor& in, GGSoundBankContents& out)
{
    const uint32_t count = in.count(kMinSampleRecord, "sample");
    out.samples.reserve(count);
    for (uint32_t i = 0; i < count && !in.failed(); ++i) {
        GGBankSample sample;
        const uint8_t codec = in.u8("sample codec");
        if (!in.failed() && codec != static_cast<uint8_t>(GGSampleCodec::Vorbis) &&
            codec != static_cast<uint8_t>(GGSampleCodec::Wave)) {
            in.fail("sample " + std::to_string(i) + " has unknown codec " + std::to_string(codec));
            return;
        }
        sample.codec = static_cast<GGSampleCodec>(codec);
        // Only bit 0 is used; the other bits are ignored.
        sample.streamed = (in.u8("sample flags") & 1) != 0;
        // Reserved field, read and dropped; Writer puts 0 there.
        in.u16("sample record");
        sample.offset = in.u32("sample offset");
        sample.size = in.u32("sample size");
        sample.name = in.text("sample name");
        // After a failed read the record is still pushed with zeroed fields; the chunk is refused
        // anyway once readSoundBank sees failed().
        out.samples.push_back(std::move(sample));
    }
}

// The count is 16-bit and is checked like Cursor::count, against the bytes left in the whole
// chunk.
void readParameters(Cursor& in, GGBankEvent& event)
{
    const uint16_t count = in.u16("parameter count");
    if (!in.failed() && count > in.left() / kMinParameterRecord) {
        in.fail("parameter count " + std::to_string(count) + " is larger than its chunk can hold");
        return;
    }
    for (uint16_t i = 0; i < count && !in.failed(); ++i) {
        GGBankParameter parameter;
        parameter.name = in.text("parameter name");
        const uint8_t target = in.u8("parameter target");
        // Anything above Choice is refused before the cast to the enum.
        if (!in.failed() && target > static_cast<uint8_t>(GGParameterTarget::Choice)) {
            in.fail("parameter " + parameter.name + " has unknown target " + std::to_string(target));
            return;
        }
        parameter.target = static_cast<GGParameterTarget>(target);
        parameter.minimum = in.f32("parameter minimum");
        parameter.maximum = in.f32("parameter maximum");
        parameter.initial = in.f32("parameter initial value");
        // No NaN can reach this comparison, since f32 refuses non-finite values.
        if (!in.failed() && parameter.minimum > parameter.maximum) {
            in.fail("parameter " + parameter.name + " has its minimum above its maximum");
            return;
        }
        event.parameters.push_back(std::move(parameter));
    }
}

// The layout matches writeSoundsChunks byte for byte; an event's sample indices and parameters
// follow its fixed fields inline.
void readEvents(Cursor& in, GGSoundBankContents& out)
{
    const uint32_t count = in.count(kMinEventRecord, "event");
    out.events.reserve(count);
    for (uint32_t i = 0; i < count && !in.failed(); ++i) {
        GGBankEvent event;
        event.id = in.u32("event id");
        event.busId = in.u32("event bus");
        const uint8_t pick = in.u8("event pick rule");
        if (!in.failed() && pick > static_cast<uint8_t>(GGPickRule::Parameter)) {
            in.fail("event " + std::to_string(i) + " has unknown pick rule " + std::to_string(pick));
            return;
        }
        event.pick = static_cast<GGPickRule>(pick);
        const uint8_t flags = in.u8("event flags");
        // Bit 0 is loop and bit 1 is 3D; other bits are ignored.
        event.looping = (flags & 1) != 0;
        event.is3D = (flags & 2) != 0;
        in.u16("event record");
        event.volume = in.f32("event volume");
        event.pitch = in.f32("event pitch");
        event.minDistance = in.f32("event minimum distance");
        event.maxDistance = in.f32("event maximum distance");
        event.fadeOut = in.f32("event fade-out");
        // Each index is 4 bytes, hence the record size of 4.
        const uint32_t sampleCount = in.count(4, "event sample");
        event.samples.reserve(sampleCount);
        for (uint32_t s = 0; s < sampleCount && !in.failed(); ++s)
            event.samples.push_back(in.u32("event sample index"));
        readParameters(in, event);
        out.events.push_back(std::move(event));
    }
}

// Bus: id, parent id (0 for none) and volume; the parent is resolved later in checkReferences.
void readBuses(Cursor& in, GGSoundBankContents& out)
{
    const uint32_t count = in.count(kMinBusRecord, "bus");
    out.buses.reserve(count);
    for (uint32_t i = 0; i < count && !in.failed(); ++i) {
        GGBankBus bus;
        bus.id = in.u32("bus id");
        bus.parentId = in.u32("bus parent");
        bus.volume = in.f32("bus volume");
        out.buses.push_back(bus);
    }
}

void readVCAs(Cursor& in, GGSoundBankContents& out)
{
    const uint32_t count = in.count(kMinVCARecord, "vca");
    out.vcas.reserve(count);
    for (uint32_t i = 0; i < count && !in.failed(); ++i) {
        GGBankVCA vca;
        vca.id = in.u32("vca id");
        vca.volume = in.f32("vca volume");
        const uint16_t busCount = in.u16("vca bus count");
        // Each bus id takes 4 bytes.
        if (!in.failed() && busCount > in.left() / 4) {
            in.fail("vca bus count " + std::to_string(busCount) + " is larger than its chunk can hold");
            return;
        }
        for (uint16_t b = 0; b < busCount && !in.failed(); ++b)
            vca.buses.push_back(in.u32("vca bus"));
        out.vcas.push_back(std::move(vca));
    }
}

// Maps ids back to their text; duplicates are not checked here.
void readPaths(Cursor& in, GGSoundBankContents& out)
{
    const uint32_t count = in.count(kMinPathRecord, "path");
    out.paths.reserve(count);
    for (uint32_t i = 0; i < count && !in.failed(); ++i) {
        GGBankPath path;
        path.id = in.u32("path id");
        path.path = in.text("path text");
        out.paths.push_back(std::move(path));
    }
}

// Ties a chunk tag to its reader and to the bank kind it may appear in. A row's index in
// kChunkReaders doubles as its bit in readSoundBank's seen mask.
struct ChunkReader {
    uint32_t tag;
    GGBankKind kind;
    void (*read)(Cursor& in, GGSoundBankContents& out);
};

constexpr ChunkReader kChunkReaders[] = {
    {kTagSamples, GGBankKind::Sounds, readSamples}, {kTagEvents, GGBankKind::Sounds, readEvents},
    {kTagBuses, GGBankKind::Strings, readBuses},    {kTagVCAs, GGBankKind::Strings, readVCAs},
    {kTagPaths, GGBankKind::Strings, readPaths},
};

// References between records, checked once everything is read.
std::string checkReferences(const GGSoundBankContents& bank, uint64_t fileSize)
{
    for (size_t i = 0; i < bank.samples.size(); ++i) {
        const GGBankSample& sample = bank.samples[i];
        // Checked against the whole file, not only the bytes passed in, and in an order that
        // cannot overflow. For fileSize 100, offset 90 and size 20, 20 > 100 - 90 refuses it; a
        // size of 0 is refused too.
        if (sample.size == 0 || sample.offset > fileSize || sample.size > fileSize - sample.offset)
            return "sample " + sample.name + " lies outside the file";
    }
    std::unordered_set<uint32_t> ids;
    for (const GGBankEvent& event : bank.events) {
        const std::string name = "event " + std::to_string(event.id);
        // insert's second member is false for an id already present.
        if (!ids.insert(event.id).second)
            return name + " appears twice";
        if (event.samples.empty())
            return name + " has no sample";
        for (uint32_t index : event.samples) {
            if (index >= bank.samples.size())
                return name + " names sample " + std::to_string(index) + " of " +
                       std::to_string(bank.samples.size());
        }
        // f32 already guarantees finite numbers; this checks signs and order.
        if (event.volume < 0 || event.pitch <= 0 || event.fadeOut < 0 || event.minDistance < 0 ||
            event.minDistance > event.maxDistance)
            return name +
                   " has a negative volume, fade or distance, a pitch that is not positive, or a minimum "
                   "distance above its maximum";
    }
    // The set is reused for bus ids, which the parent and VCA checks below look up.
    ids.clear();
    for (const GGBankBus& bus : bank.buses) {
        if (!ids.insert(bus.id).second)
            return "bus " + std::to_string(bus.id) + " appears twice";
        if (bus.volume < 0)
            return "bus " + std::to_string(bus.id) + " has a negative volume";
    }
    // A second pass, so a bus may come before its parent in the table; parent id 0 means no
    // parent.
    for (const GGBankBus& bus : bank.buses) {
        if (bus.parentId != 0 && !ids.contains(bus.parentId))
            return "bus " + std::to_string(bus.id) + " has a parent that is not in the bank";
    }
    for (const GGBankVCA& vca : bank.vcas) {
        if (vca.volume < 0)
            return "vca " + std::to_string(vca.id) + " has a negative volume";
        // ids holds exactly the bank's bus ids at this point.
        for (uint32_t bus : vca.buses) {
            if (!ids.contains(bus))
                return "vca " + std::to_string(vca.id) + " names a bus that is not in the bank";
        }
    }
    return {};
}

} // namespace

// Starts from a fixed 32-bit seed; for each byte of the path it XORs the byte in, then multiplies
// by a fixed constant, wrapping modulo 2^32. The builder uses it for every bus, VCA and event id.
uint32_t soundPathId(std::string_view path)
{
    uint32_t hash = 2166136261u;
    for (const char c : path) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

// bytes holds the start of a file fileSize long. Chunks with a reader must lie inside bytes; other
// chunks, such as DATA, need only lie inside fileSize, so bytes may be just the leading part of
// the file. A result of Ok means every reference has been checked.
GGBankReadResult readSoundBank(std::span<const uint8_t> bytes, uint64_t fileSize)
{
    GGBankReadResult result;
    const auto refuse = [&](GGSoundResult code, std::string message) {
        result.result = code;
        result.message = std::move(message);
        // Contents are cleared on every refusal, so a caller never sees a partly read bank.
        result.contents = {};
        return std::move(result);
    };
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kSoundBankMagic, 4) != 0)
        return refuse(GGSoundResult::Format, "not a sound bank (no \"VSBK\" header)");
    std::string error;
    // The header cursor covers exactly bytes 4 to 11, already known to exist, so its reads cannot
    // fail.
    Cursor header(bytes.subspan(4, kHeaderSize - 4), error);
    const uint16_t version = header.u16("header");
    const uint16_t kind = header.u16("header");
    const uint32_t chunkCount = header.u32("header");
    // Only the exact version is read; both older and newer banks are refused.
    if (version != kSoundBankVersion)
        return refuse(GGSoundResult::Version, "bank version " + std::to_string(version) +
                                                  " (this engine reads " + std::to_string(kSoundBankVersion) +
                                                  ")");
    if (kind != static_cast<uint16_t>(GGBankKind::Sounds) &&
        kind != static_cast<uint16_t>(GGBankKind::Strings))
        return refuse(GGSoundResult::Format, "unknown bank kind " + std::to_string(kind));
    result.contents.kind = static_cast<GGBankKind>(kind);

    // Besides the plain check, this keeps at ≤ fileSize in the size test below, so fileSize - at
    // cannot wrap.
    if (fileSize < bytes.size())
        return refuse(GGSoundResult::Format, "bank is shorter than the bytes read from it");
    // 64-bit, so adding chunk sizes cannot wrap.
    uint64_t at = kHeaderSize;
    uint32_t seen = 0;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        // at is compared with bytes.size() first: a skipped chunk can move it past the end, and
        // bytes.size() - at would then wrap.
        if (at > bytes.size() || bytes.size() - at < kChunkHeaderSize)
            return refuse(GGSoundResult::Format,
                          "chunk " + std::to_string(i) + " header runs past the end of the file");
        Cursor chunkHeader(bytes.subspan(at, kChunkHeaderSize), error);
        const uint32_t tag = chunkHeader.u32("chunk");
        const uint32_t size = chunkHeader.u32("chunk");
        at += kChunkHeaderSize;
        if (size > fileSize - at)
            return refuse(GGSoundResult::Format, "chunk " + tagText(tag) + " runs past the end of the file");
        // Matters only for chunks that have a reader; an unknown chunk may extend past bytes.
        const bool inBytes = size <= bytes.size() - at;
        for (size_t r = 0; r < std::size(kChunkReaders); ++r) {
            const ChunkReader& reader = kChunkReaders[r];
            if (reader.tag != tag)
                continue;
            if (reader.kind != result.contents.kind)
                return refuse(GGSoundResult::Format,
                              "chunk " + tagText(tag) + " does not belong in this kind of bank");
            // Each row owns bit r of seen, so a second SMPL, for instance, is caught.
            if (seen & (1u << r))
                return refuse(GGSoundResult::Format, "chunk " + tagText(tag) + " appears twice");
            seen |= 1u << r;
            if (!inBytes)
                return refuse(GGSoundResult::Format,
                              "chunk " + tagText(tag) + " runs past the end of the file");
            // error is still empty here, since every earlier failure returned, so any message in
            // it belongs to this chunk.
            Cursor in(bytes.subspan(at, size), error);
            reader.read(in, result.contents);
            if (in.failed())
                return refuse(GGSoundResult::Format, "chunk " + tagText(tag) + ": " + error);
        }
        // Chunks of other tags (the sample data among them) are skipped, so
        // later versions can add chunks that older readers pass over.
        at += size;
    }
    // Run only once all chunks are read, because events name samples and VCAs name buses held in
    // other chunks or tables.
    std::string problem = checkReferences(result.contents, fileSize);
    if (!problem.empty())
        return refuse(GGSoundResult::Format, std::move(problem));
    return result;
}

namespace {

// Appends the same little-endian encoding Cursor reads.
class Writer {
  public:
    std::vector<uint8_t> bytes;

    void u8(uint8_t value) { bytes.push_back(value); }
    void u16(uint16_t value)
    {
        u8(static_cast<uint8_t>(value));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<uint8_t>(value >> (8 * i)));
    }
    void f32(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    void text(std::string_view value)
    {
        // Longer text is cut at 65535 bytes, the most a 16-bit length can state.
        const size_t length = std::min<size_t>(value.size(), UINT16_MAX);
        u16(static_cast<uint16_t>(length));
        bytes.insert(bytes.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // Starts a chunk; returns where its size goes.
    size_t begin(uint32_t tag)
    {
        u32(tag);
        u32(0);
        return bytes.size() - 4;
    }
    // The size excludes the tag and size fields: a chunk whose size field sits at 16 and which
    // ends at a total length of 30 holds 30 - 16 - 4 = 10 bytes.
    void end(size_t sizeAt)
    {
        const uint32_t size = static_cast<uint32_t>(bytes.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i)
            bytes[sizeAt + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
    }
};

// Writes SMPL, EVNT and DATA in that order; data[i] belongs to bank.samples[i].
void writeSoundsChunks(Writer& out, const GGSoundBankContents& bank,
                       std::span<const std::vector<uint8_t>> data)
{
    // The sample table is written with placeholder offsets, patched once the
    // data chunk has placed every file.
    size_t chunk = out.begin(kTagSamples);
    out.u32(static_cast<uint32_t>(bank.samples.size()));
    std::vector<size_t> offsetAt;
    for (size_t i = 0; i < bank.samples.size(); ++i) {
        const GGBankSample& sample = bank.samples[i];
        out.u8(static_cast<uint8_t>(sample.codec));
        out.u8(sample.streamed ? 1 : 0);
        out.u16(0);
        // Remembers where this sample's offset lives so the DATA loop can patch it.
        offsetAt.push_back(out.bytes.size());
        out.u32(0);
        // A sample with no data entry gets size 0.
        out.u32(static_cast<uint32_t>(i < data.size() ? data[i].size() : 0));
        out.text(sample.name);
    }
    out.end(chunk);

    chunk = out.begin(kTagEvents);
    out.u32(static_cast<uint32_t>(bank.events.size()));
    for (const GGBankEvent& event : bank.events) {
        out.u32(event.id);
        out.u32(event.busId);
        out.u8(static_cast<uint8_t>(event.pick));
        out.u8(static_cast<uint8_t>((event.looping ? 1 : 0) | (event.is3D ? 2 : 0)));
        out.u16(0);
        out.f32(event.volume);
        out.f32(event.pitch);
        out.f32(event.minDistance);
        out.f32(event.maxDistance);
        out.f32(event.fadeOut);
        out.u32(static_cast<uint32_t>(event.samples.size()));
        for (uint32_t index : event.samples)
            out.u32(index);
        // The count is 16-bit, matching readParameters.
        out.u16(static_cast<uint16_t>(event.parameters.size()));
        for (const GGBankParameter& parameter : event.parameters) {
            out.text(parameter.name);
            out.u8(static_cast<uint8_t>(parameter.target));
            out.f32(parameter.minimum);
            out.f32(parameter.maximum);
            out.f32(parameter.initial);
        }
    }
    out.end(chunk);

    chunk = out.begin(kTagData);
    // Files are placed back to back in sample order, with no padding.
    for (size_t i = 0; i < bank.samples.size() && i < data.size(); ++i) {
        // Offsets count from the start of the whole bank, header included, which is how
        // checkReferences compares them with the file size.
        const uint32_t offset = static_cast<uint32_t>(out.bytes.size());
        for (int b = 0; b < 4; ++b)
            out.bytes[offsetAt[i] + static_cast<size_t>(b)] = static_cast<uint8_t>(offset >> (8 * b));
        out.bytes.insert(out.bytes.end(), data[i].begin(), data[i].end());
    }
    out.end(chunk);
}

// Writes BUSS, VCAS and PATH in that order.
void writeStringsChunks(Writer& out, const GGSoundBankContents& bank)
{
    size_t chunk = out.begin(kTagBuses);
    out.u32(static_cast<uint32_t>(bank.buses.size()));
    for (const GGBankBus& bus : bank.buses) {
        out.u32(bus.id);
        out.u32(bus.parentId);
        out.f32(bus.volume);
    }
    out.end(chunk);

    chunk = out.begin(kTagVCAs);
    out.u32(static_cast<uint32_t>(bank.vcas.size()));
    for (const GGBankVCA& vca : bank.vcas) {
        out.u32(vca.id);
        out.f32(vca.volume);
        out.u16(static_cast<uint16_t>(vca.buses.size()));
        for (uint32_t bus : vca.buses)
            out.u32(bus);
    }
    out.end(chunk);

    chunk = out.begin(kTagPaths);
    out.u32(static_cast<uint32_t>(bank.paths.size()));
    for (const GGBankPath& path : bank.paths) {
        out.u32(path.id);
        out.text(path.path);
    }
    out.end(chunk);
}

} // namespace

// sampleData is used only when a sounds bank is written.
std::vector<uint8_t> writeSoundBank(const GGSoundBankContents& contents,
                                    std::span<const std::vector<uint8_t>> sampleData)
{
    Writer out;
    out.bytes.insert(out.bytes.end(), std::begin(kSoundBankMagic), std::end(kSoundBankMagic));
    out.u16(static_cast<uint16_t>(kSoundBankVersion));
    out.u16(static_cast<uint16_t>(contents.kind));
    // Each kind is written as exactly three chunks, as the two chunk writers show.
    out.u32(3);
    if (contents.kind == GGBankKind::Sounds)
        writeSoundsChunks(out, contents, sampleData);
    else
        writeStringsChunks(out, contents);
    return std::move(out.bytes);
}
