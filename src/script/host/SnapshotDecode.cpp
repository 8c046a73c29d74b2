// Reading a snapshot's dictionary and cell text into records, checking each
// as it goes: counts are weighed against the letters left before anything is
// reserved, so a damaged count cannot ask for more memory than the text could
// fill.
#include "script/host/SnapshotDecode.h"

#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "script/MossyHeap.h"
#include "script/MossyValue.h"
#include "script/host/SnapshotFormat.h"

#include <optional>

namespace Mossy {

namespace {

using namespace SnapshotFormat;

// The ways a decode can fail. The order must match kFaultTexts, since a fault's value indexes that
// table.
enum class Fault {
    NotSnapshot,
    Version,
    Strings,
    Functions,
    Counts,
    Cells,
    CellKind,
    Index,
    TooLarge,
    RepeatedKey,
    Bindings,
    ParentLoop,
    DelegateLoop,
};

constexpr const char* kFaultTexts[] = {
    "not a script-world snapshot",
    "a snapshot version this build cannot read",
    "a damaged string list",
    "a damaged function list",
    "table or array counts out of range",
    "damaged cells",
    "a cell of the wrong kind",
    "a cell index out of range",
    "a table or array too large",
    "a key given twice in one table",
    "damaged bindings",
    "tables whose parents form a loop",
    "tables whose delegates form a loop",
};
// Catches a fault added or removed without its text, though not two texts swapped.
static_assert(std::size(kFaultTexts) == static_cast<size_t>(Fault::DelegateLoop) + 1);

// A table may hold this many members: the most that keeps its nodes within
// the payload limit whatever its growth, so filling it cannot fail half way.
constexpr uint32_t kMostMembers = uint32_t{1} << 20;
// The most elements an array may hold, so that its values fit within the payload limit.
constexpr uint32_t kMostElements = static_cast<uint32_t>(kPayloadLimit / sizeof(Value));

// Anything but an integer number gives nullopt, so a float count or version is refused.
std::optional<int32_t> intMember(const GGDictionary* snapshot, const char* key)
{
    const GGObject* object = snapshot->objectFor(key);
    if (!isNumber(object) || !static_cast<const GGNumber*>(object)->isInt())
        return std::nullopt;
    return object->intValue();
}

class Decoder {
  public:
    Decoder(const GGDictionary* snapshot, DecodedSnapshot* out) : m_snapshot(snapshot), m_out(out) {}

    // The version is checked before the other fields, so a snapshot of another version is reported
    // as that even when its fields differ. Strings and functions are read before the cells because
    // cell indices are checked against their sizes.
    std::optional<Fault> decode()
    {
        const std::optional<int32_t> version = intMember(m_snapshot, kVersionKey);
        if (!version)
            return Fault::NotSnapshot;
        if (*version != kVersion)
            return Fault::Version;
        const GGString* cells = asString(m_snapshot->objectFor(kCellsKey));
        const GGArray* strings = asArray(m_snapshot->objectFor(kStringsKey));
        const GGArray* functions = asArray(m_snapshot->objectFor(kFunctionsKey));
        const GGDictionary* bindings = asDictionary(m_snapshot->objectFor(kBindingsKey));
        const std::optional<int32_t> tableCount = intMember(m_snapshot, kTableCountKey);
        const std::optional<int32_t> arrayCount = intMember(m_snapshot, kArrayCountKey);
        if (!cells || !strings || !functions || !bindings || !tableCount || !arrayCount)
            return Fault::NotSnapshot;
        if (!readStrings(strings))
            return Fault::Strings;
        if (!readFunctions(functions))
            return Fault::Functions;
        // A table takes at least three letters and an array one.
        const size_t letters = static_cast<size_t>(cells->length());
        // There must be at least the root table. For example, 30 letters allow at most 10 tables
        // and 30 arrays.
        if (*tableCount < 1 || static_cast<size_t>(*tableCount) > letters / 3 || *arrayCount < 0 ||
            static_cast<size_t>(*arrayCount) > letters)
            return Fault::Counts;
        m_tableCount = static_cast<uint32_t>(*tableCount);
        m_arrayCount = static_cast<uint32_t>(*arrayCount);
        if (std::optional<Fault> fault = readCells(cells->view()))
            return fault;
        if (!readBindings(bindings))
            return Fault::Bindings;
        if (!chainsEnd([](const SnapshotTable& table) { return table.parent; }, LoopRule::Parent))
            return Fault::ParentLoop;
        if (!chainsEnd([](const SnapshotTable& table) { return table.delegate; }, LoopRule::Delegate))
            return Fault::DelegateLoop;
        return std::nullopt;
    }

  private:
    // Each string becomes a view, either into the snapshot's own string or into a joined copy kept
    // in the output.
    bool readStrings(const GGArray* strings)
    {
        m_out->strings.reserve(static_cast<size_t>(strings->count()));
        for (GGObject* entry : *strings) {
            if (const GGString* text = asString(entry)) {
                m_out->strings.push_back(text->view());
                continue;
            }
            // The pieces between NUL bytes: at least two, or there was no NUL.
            const GGArray* pieces = asArray(entry);
            if (!pieces || pieces->count() < 2)
                return false;
            std::string& joined = m_out->joinedStrings.emplace_back();
            for (int32_t i = 0; i < pieces->count(); ++i) {
                const GGString* text = asString(pieces->objectAt(i));
                if (!text)
                    return false;
                if (i > 0)
                    joined.push_back('\0');
                joined.append(text->view());
            }
            // A joined string longer than the payload limit is refused.
            if (joined.size() > kPayloadLimit)
                return false;
            m_out->strings.push_back(joined);
        }
        return true;
    }

    bool readFunctions(const GGArray* functions)
    {
        for (GGObject* entry : *functions) {
            const GGString* name = asString(entry);
            // An empty name is refused, since empty is what the catalogue gives for a function it
            // does not know.
            if (!name || name->length() == 0)
                return false;
            m_out->functions.push_back(name->view());
        }
        return true;
    }

    std::optional<Fault> readCells(std::string_view text)
    {
        Reader reader(text);
        // keySeenIn holds, for each string, the number of the last table that used it as a key, so
        // nothing is cleared between tables. Key 5 in table 0 sets 1; table 1 then sees 1, not 2,
        // and accepts it, while a second use in table 1 sees 2 and is refused.
        std::vector<uint32_t> keySeenIn(m_out->strings.size(), 0);
        m_out->tables.resize(m_tableCount);
        for (uint32_t index = 0; index < m_tableCount; ++index) {
            SnapshotTable& table = m_out->tables[index];
            table.parent = readCell(reader);
            table.delegate = readCell(reader);
            const uint64_t count = reader.next();
            // A failed read or a bad cell ends the table loop; the array loop then does nothing,
            // and the fault or a Cells fault is returned after it.
            if (reader.failed() || m_fault)
                break;
            // Kinds are checked only once the reads succeed, so a damaged head is reported as
            // damage rather than as a wrong kind.
            if (!isTableOrNull(table.parent) || !isTableOrNull(table.delegate))
                return Fault::CellKind;
            // A member takes at least two letters.
            if (count > kMostMembers || count > reader.left() / 2)
                return Fault::TooLarge;
            table.firstMember = static_cast<uint32_t>(m_out->members.size());
            table.memberCount = static_cast<uint32_t>(count);
            for (uint32_t i = 0; i < table.memberCount && !reader.failed() && !m_fault; ++i) {
                const uint64_t key = reader.next();
                const SnapshotCell value = readCell(reader);
                // Both the key and the value are read before the key is checked; a bad value cell
                // has already set m_fault, which ends the loop.
                if (key >= m_out->strings.size()) {
                    m_fault = Fault::Index;
                    break;
                }
                // Tables are numbered from 1 here so 0 means "not seen".
                if (keySeenIn[key] == index + 1)
                    return Fault::RepeatedKey;
                keySeenIn[key] = index + 1;
                m_out->members.push_back({static_cast<uint32_t>(key), value});
            }
        }
        m_out->arrays.resize(m_arrayCount);
        // Each element takes at least one letter, so a count above the letters left cannot be
        // filled.
        for (uint32_t index = 0; index < m_arrayCount && !reader.failed() && !m_fault; ++index) {
            const uint64_t count = reader.next();
            if (count > kMostElements || count > reader.left())
                return reader.failed() ? Fault::Cells : Fault::TooLarge;
            m_out->arrays[index] = {static_cast<uint32_t>(m_out->elements.size()),
                                    static_cast<uint32_t>(count)};
            for (uint32_t i = 0; i < count && !reader.failed() && !m_fault; ++i)
                m_out->elements.push_back(readCell(reader));
        }
        if (m_fault)
            return m_fault;
        // Every letter must be used; text left over after the last array means damage.
        if (reader.failed() || !reader.atEnd())
            return Fault::Cells;
        return std::nullopt;
    }

    SnapshotCell readCell(Reader& reader)
    {
        const uint64_t head = reader.next();
        // Heads at or above kHeadLimit are refused before they are split into tag and payload.
        if (head >= kHeadLimit) {
            m_fault = Fault::Cells;
            return {};
        }
        SnapshotCell cell{static_cast<uint8_t>(head & 7), static_cast<uint32_t>(head >> kTagBits), 0};
        uint64_t limit = 0;
        switch (cell.tag) {
        // A null cell's payload must be 0.
        case kNullCell: limit = 1; break;
        // The payload holds the x bits; y follows as the next number and must fit 32 bits. A point
        // has no index to check.
        case kPointCell: {
            const uint64_t y = reader.next();
            if (y > UINT32_MAX)
                m_fault = Fault::Cells;
            cell.extra = static_cast<uint32_t>(y);
            return cell;
        }
        case kStringCell: limit = m_out->strings.size(); break;
        case kTableCell: limit = m_tableCount; break;
        case kArrayCell: limit = m_arrayCount; break;
        case kFunctionCell: limit = m_out->functions.size(); break;
        // Int and float cells carry values, not indices, and are not range checked; any other tag
        // passes too, and restore reads it as null.
        default: return cell;
        }
        // An index fault is recorded only if no fault was set before it.
        if (cell.payload >= limit && !m_fault)
            m_fault = Fault::Index;
        return cell;
    }

    static bool isTableOrNull(const SnapshotCell& cell)
    {
        return cell.tag == kTableCell || cell.tag == kNullCell;
    }

    bool readBindings(const GGDictionary* bindings)
    {
        // bound marks each table number already taken, so two keys cannot name one table.
        std::vector<bool> bound(m_tableCount, false);
        for (const GGDictionary::Entry& entry : *bindings) {
            const GGObject* value = entry.value.get();
            if (!isNumber(value) || !static_cast<const GGNumber*>(value)->isInt() || entry.key->length() == 0)
                return false;
            const int32_t table = value->intValue();
            // The root is the root, never an engine object.
            if (table < 1 || static_cast<uint32_t>(table) >= m_tableCount ||
                bound[static_cast<size_t>(table)])
                return false;
            bound[static_cast<size_t>(table)] = true;
            m_out->bindings.push_back({entry.key->view(), static_cast<uint32_t>(table)});
        }
        return true;
    }

    enum class LoopRule { Parent, Delegate };

    // Every chain of links ends: at null, at a table that is its own
    // delegate (lookups stop there), or, for parents, at the root, whose
    // parent the running game keeps.
    template <class Link> bool chainsEnd(Link link, LoopRule rule) const
    {
        // kOnPath marks the tables of the walk in progress; kEnds marks tables whose chain is
        // known to end.
        enum : uint8_t { kUnseen, kOnPath, kEnds };
        std::vector<uint8_t> state(m_tableCount, kUnseen);
        // For parents the root counts as an end, so its saved parent is never followed.
        if (rule == LoopRule::Parent)
            state[0] = kEnds;
        std::vector<uint32_t> path;
        for (uint32_t start = 0; start < m_tableCount; ++start) {
            // The walk follows links until it reaches a table known to end. Meeting a table of the
            // current path means a loop: with parents 1 to 2 to 1, tables 1 and 2 join the path,
            // then 1 is met again and the check fails.
            for (uint32_t at = start; state[at] != kEnds;) {
                if (state[at] == kOnPath)
                    return false;
                state[at] = kOnPath;
                path.push_back(at);
                const SnapshotCell next = link(m_out->tables[at]);
                // A null or non-table link ends the chain, and so does a table that is its own
                // delegate.
                if (next.tag != kTableCell || (rule == LoopRule::Delegate && next.payload == at))
                    break;
                at = next.payload;
            }
            // Every table on the path now ends, so later walks stop on reaching one and each table
            // is walked only once overall.
            for (uint32_t done : path)
                state[done] = kEnds;
            path.clear();
        }
        return true;
    }

    const GGDictionary* m_snapshot;
    DecodedSnapshot* m_out;
    uint32_t m_tableCount = 0;
    uint32_t m_arrayCount = 0;
    std::optional<Fault> m_fault;
};

} // namespace

bool decodeSnapshot(const GGDictionary* snapshot, DecodedSnapshot* out, std::string* reason)
{
    *out = DecodedSnapshot();
    // A null snapshot is reported as not a snapshot.
    std::optional<Fault> fault = snapshot ? Decoder(snapshot, out).decode() : Fault::NotSnapshot;
    if (!fault)
        return true;
    // On failure the output is reset, so the caller never sees half-read records.
    if (reason)
        *reason = kFaultTexts[static_cast<size_t>(*fault)];
    *out = DecodedSnapshot();
    return false;
}

} // namespace Mossy
