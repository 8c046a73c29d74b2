// Bundle records: the writer and the bounds-checked loader. A bundle may
// come from a shipped file, so the loader trusts nothing in it: every read
// stays inside the record, and code that would jump or index outside its
// own function is refused here rather than left to the virtual machine.
#include "script/MossyBundle.h"

#include "script/MossyCompiler.h"

#include "core/GGFormat.h"

#include <bit>
#include <optional>
#include <string>

namespace Mossy {

namespace {

// Tags and marks that the writer emits and the loader requires; the loader needs only that they
// match the writer's.
constexpr uint32_t kCompletionMark = 0x7F46A125;
constexpr uint32_t kHeaderTag = 0x16F94B62;
constexpr uint32_t kPoolTag = 0x983F1CFA;
constexpr uint32_t kConstantsTag = 0xFD4BC33A;
constexpr uint32_t kCodeTag = 0x55ED4D1D;
constexpr uint32_t kLinesTag = 0x62D34042;
constexpr uint32_t kEndTag = 0x470DA31C;
constexpr uint8_t kHeaderEnd = 0xFF;
// The completion mark sits at this offset, and the record length counts bytes from here to the
// record's end.
constexpr size_t kMarkOffset = 8;
// The header chunk starts after a fixed prefix of five words and two bytes, as writeFunctionRecord
// lays it out.
constexpr size_t kHeaderTagOffset = 22;
// The first record reserves this much, so small records written one after another seldom make the
// vector reallocate.
constexpr size_t kBundleCapacity = 50000;
// The default index of a parameter whose default is null: no constant.
constexpr int32_t kNullDefault = -1;

// ---- writing

void put8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

// Grows the buffer by count bytes and returns where they start: a chunk of
// many fields grows once and is then filled in place.
uint8_t* grow(std::vector<uint8_t>& out, size_t count)
{
    // Resizing can move the vector's storage, so a pointer returned here must be used before the
    // next write to the buffer.
    const size_t at = out.size();
    out.resize(at + count);
    return out.data() + at;
}

// Stores one little-endian word and returns the byte after it.
uint8_t* store32(uint8_t* at, uint32_t value)
{
    // Byte i gets bits 8i to 8i+7; for example 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    return at + 4;
}

// Overwrites a word already written; the four bytes at the given offset must exist.
void patch32(std::vector<uint8_t>& out, size_t at, uint32_t value) { store32(out.data() + at, value); }

void putWords(std::vector<uint8_t>& out, std::span<const uint32_t> words)
{
    // One growth for all the words, then each word is stored in place.
    uint8_t* at = grow(out, 4 * words.size());
    for (const uint32_t word : words)
        at = store32(at, word);
}

void put32(std::vector<uint8_t>& out, uint32_t value) { store32(grow(out, 4), value); }

void putText(std::vector<uint8_t>& out, const std::string& text)
{
    // The text is followed by a NUL byte, which Reader::text looks for on load.
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A chunk tag with a length field filled in when the chunk is done.
size_t beginChunk(std::vector<uint8_t>& out, uint32_t tag)
{
    // Writes the tag and a zero length, and returns the offset where the chunk's payload starts.
    // endChunk needs that offset.
    put32(out, tag);
    put32(out, 0);
    return out.size();
}

void endChunk(std::vector<uint8_t>& out, size_t start)
{
    // The length field is the four bytes just before the payload, and it gets the payload's size.
    // For example, 3 bytes written after start give 3.
    patch32(out, start - 4, static_cast<uint32_t>(out.size() - start));
}

// ---- reading

// Reads little-endian fields from [position, end) and remembers whether a
// read ever went past end.
class Reader {
  public:
    // end may lie before the end of data, so a reader can be held to a single record or a single
    // chunk.
    Reader(std::span<const uint8_t> data, size_t position, size_t end)
        : m_data(data), m_position(position), m_end(end)
    {
    }

    // Once a read fails this stays false, so a run of reads can be checked once at its end.
    bool ok() const { return m_ok; }
    size_t position() const { return m_position; }

    uint8_t u8()
    {
        // A failed read returns 0 and does not move the position.
        if (!take(1))
            return 0;
        return m_data[m_position - 1];
    }

    uint32_t u32()
    {
        if (!take(4))
            return 0;
        const uint8_t* bytes = &m_data[m_position - 4];
        return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }

    int32_t i32() { return static_cast<int32_t>(u32()); }

    // A NUL-terminated text that ends before limit.
    std::string text(size_t limit)
    {
        // Looks for a NUL before both limit and the reader's end. With none found the reader fails
        // and the position stays where it was.
        for (size_t at = m_position; at < limit && at < m_end; ++at) {
            if (m_data[at] == 0) {
                std::string value(reinterpret_cast<const char*>(&m_data[m_position]), at - m_position);
                m_position = at + 1;
                return value;
            }
        }
        m_ok = false;
        return {};
    }

    // A chunk's tag and length; the length bytes must be inside the reader.
    std::optional<size_t> chunk(uint32_t tag)
    {
        // A wrong tag fails the reader.
        if (u32() != tag) {
            m_ok = false;
            return std::nullopt;
        }
        const uint32_t length = u32();
        // The payload must fit in what is left of the reader. On success the position is at the
        // start of the payload.
        if (!m_ok || length > m_end - m_position) {
            m_ok = false;
            return std::nullopt;
        }
        return length;
    }

    // Moves without checking; a later read past end still fails in take.
    void skipTo(size_t position) { m_position = position; }

  private:
    bool take(size_t count)
    {
        // A record too short for its fixed prefix starts the reader past its end.
        if (!m_ok || m_position > m_end || count > m_end - m_position) {
            m_ok = false;
            return false;
        }
        m_position += count;
        return true;
    }

    std::span<const uint8_t> m_data;
    size_t m_position;
    size_t m_end;
    bool m_ok = true;
};

// An index beyond the table counts as a mismatch, so callers need no separate bounds check.
bool constantIs(const FunctionProto& function, uint32_t index, ValueKind kind)
{
    return index < function.constants.size() && function.constants[index].kind == kind;
}

// Operand checks of one instruction against its own function: jumps land
// inside the code, constants and local slots exist. Upvalue slots belong to
// an enclosing call and are checked when executed.
bool instructionFits(const FunctionProto& function, size_t position, uint32_t word)
{
    // An opcode number beyond the opcode table is refused before its form is looked up.
    const uint32_t code = word & kOpcodeMask;
    if (code >= kOpcodeInfo.size())
        return false;
    // a is every bit above its shift, and b is one byte.
    const uint32_t a = word >> kOperandAShift;
    const uint32_t b = (word >> kOperandBShift) & 0xFF;
    const size_t constants = function.constants.size();
    const auto slotFits = [&](uint32_t slot) { return slot < static_cast<uint32_t>(function.localCount); };
    const auto jumpFits = [&] {
        const int64_t field = (word >> kJumpShift) & kJumpMask;
        // Jumps are relative to the next instruction and offset by kJumpBias. For example, at
        // position 10 a field of kJumpBias + 2 lands at 13, which must be inside the code.
        const int64_t target = static_cast<int64_t>(position) + 1 + field - kJumpBias;
        return target >= 0 && target < static_cast<int64_t>(function.code.size());
    };
    switch (kOpcodeInfo[code].form) {
    // These forms are not checked against the function here.
    case OperandForm::Bare:
    case OperandForm::Word:
    case OperandForm::Count:
    case OperandForm::SlotLevel:
    case OperandForm::Ternary:
    case OperandForm::Invalid: return true;
    case OperandForm::Const:
        // A function push must also name a string constant, not just any constant.
        return a < constants && (code != OP_PUSH_FUNCTION || constantIs(function, a, ValueKind::String));
    case OperandForm::Name: return constantIs(function, a, ValueKind::String);
    case OperandForm::Slot: return slotFits(a);
    // The index is checked only when the constant-key flag marks it as a constant index.
    case OperandForm::Index: return !(word & kConstKeyFlag) || a < constants;
    case OperandForm::Jump: return jumpFits();
    case OperandForm::JumpSlot: return jumpFits() && slotFits(a);
    case OperandForm::RefConst: return a == kOnStack || a < constants;
    case OperandForm::ConstSlot: return (word >> kOperandAShift) < constants && slotFits(b);
    case OperandForm::Native:
    // These forms are never accepted in a loaded record.
    case OperandForm::ListOnly: return false;
    }
    return false;
}

// The whole function fits together: counts agree, defaults and line
// entries point inside, every instruction fits, and the code ends in a
// return so execution cannot run off its end.
bool functionFits(const FunctionProto& function)
{
    // localCount must cover the "this" slot plus every parameter, and a function cannot have more
    // defaults than parameters.
    if (function.localCount < function.paramCount + 1 || function.defaultCount > function.paramCount)
        return false;
    for (const int32_t index : function.defaultIndices) {
        // -1 is allowed as the null default; any other index must name a constant.
        if (index != kNullDefault && (index < 0 || static_cast<size_t>(index) >= function.constants.size()))
            return false;
    }
    const auto count = static_cast<int32_t>(function.code.size());
    for (const LineEntry& entry : function.lines) {
        // Each line entry is a range [first, end) inside the code.
        if (entry.first < 0 || entry.first > entry.end || entry.end > count)
            return false;
    }
    // An empty function, or one whose last word is not a return, is refused.
    if (function.code.empty() || (function.code.back() & kOpcodeMask) != OP_RETURN)
        return false;
    for (size_t i = 0; i < function.code.size(); ++i) {
        if (!instructionFits(function, i, function.code[i]))
            return false;
    }
    return true;
}

} // namespace

// An upper estimate of the record's size: per-item sizes match what writeFunctionRecord writes,
// such as 8 bytes per constant, 4 per code word, 12 per line entry, and each string with its NUL.
size_t recordSizeBound(const Function& function, const EncodedCode& code)
{
    // Fixed prefix, seven chunk heads, the header's fixed fields and texts.
    size_t size =
        22 + 7 * 8 + 3 + 4 + 1 + 3 + function.guid.size() + function.name.size() + function.fileName.size();
    size += 4 * static_cast<size_t>(function.defaultCount) + 8 * function.consts.size();
    for (const ConstExpression* value : function.consts)
        size += value->kind == ConstKind::String ? value->stringValue.size() + 1 : 0;
    return size + 4 * code.words.size() + 12 * code.lines.size();
}

void writeFunctionRecord(Compiler& compiler, const Function& function, const EncodedCode& code,
                         std::vector<uint8_t>& bundle)
{
    if (bundle.capacity() < kBundleCapacity)
        bundle.reserve(kBundleCapacity);
    // Records are appended one after another, and the length and mark positions are taken from
    // this start.
    const size_t start = bundle.size();
    // The length and mark words start as zero and are filled in once the record is complete.
    put32(bundle, kRecordTag);
    put32(bundle, 0);
    put32(bundle, 0);
    put32(bundle, 0);
    put32(bundle, 1);
    put8(bundle, 1);
    put8(bundle, 4);

    const size_t header = beginChunk(bundle, kHeaderTag);
    putText(bundle, function.guid);
    putText(bundle, function.name);
    putText(bundle, function.fileName);
    // Each count is written as a single byte, and the loader reads it back the same way.
    put8(bundle, static_cast<uint8_t>(function.paramCount));
    put8(bundle, static_cast<uint8_t>(function.defaultCount));
    put8(bundle, static_cast<uint8_t>(function.localCount));
    put32(bundle, static_cast<uint32_t>(function.consts.size()));
    // One index is written for each parameter with a default, in parameter order, which matches
    // the defaultCount the loader reads. A null default writes -1.
    if (function.params) {
        for (const ParamDef& param : function.params->params) {
            if (param.defaultValue)
                put32(bundle, static_cast<uint32_t>(param.defaultConstIndex));
        }
    }
    put8(bundle, kHeaderEnd);
    endChunk(bundle, header);

    const size_t pool = beginChunk(bundle, kPoolTag);
    // Offsets count from the pool payload's start; non-string constants keep 0.
    std::vector<uint32_t> textOffsets(function.consts.size(), 0);
    for (size_t i = 0; i < function.consts.size(); ++i) {
        if (function.consts[i]->kind == ConstKind::String) {
            textOffsets[i] = static_cast<uint32_t>(bundle.size() - pool);
            putText(bundle, function.consts[i]->stringValue);
        }
    }
    endChunk(bundle, pool);

    const size_t constants = beginChunk(bundle, kConstantsTag);
    // The chunk grows once by 8 bytes per constant, a kind word and a value word, and is then
    // filled in place.
    uint8_t* field = grow(bundle, 8 * function.consts.size());
    for (size_t i = 0; i < function.consts.size(); ++i) {
        const ConstExpression& value = *function.consts[i];
        switch (value.kind) {
        case ConstKind::Int:
        case ConstKind::Bool:
            field = store32(field, static_cast<uint32_t>(ValueKind::Int));
            field = store32(field, static_cast<uint32_t>(value.intValue));
            break;
        case ConstKind::Float:
            field = store32(field, static_cast<uint32_t>(ValueKind::Float));
            field = store32(field, std::bit_cast<uint32_t>(value.floatValue));
            break;
        case ConstKind::String:
            field = store32(field, static_cast<uint32_t>(ValueKind::String));
            field = store32(field, textOffsets[i]);
            break;
        case ConstKind::Null:
            // declareParameters keeps null defaults out of the constant table, so a null constant
            // here fails.
            compiler.failAt(value.line,
                            formatText("Illegal const type %d", static_cast<int>(ValueKind::Null)));
        }
    }
    endChunk(bundle, constants);

    const size_t words = beginChunk(bundle, kCodeTag);
    putWords(bundle, code.words);
    endChunk(bundle, words);

    const size_t lines = beginChunk(bundle, kLinesTag);
    field = grow(bundle, 12 * code.lines.size());
    for (const LineEntry& entry : code.lines) {
        field = store32(field, static_cast<uint32_t>(entry.line));
        field = store32(field, static_cast<uint32_t>(entry.first));
        field = store32(field, static_cast<uint32_t>(entry.end));
    }
    endChunk(bundle, lines);

    // The end chunk keeps its zero length; the loader requires exactly that.
    beginChunk(bundle, kEndTag);
    // The length counts from the mark to the end of the record, which is how the loader finds the
    // record's end.
    patch32(bundle, start + 4, static_cast<uint32_t>(bundle.size() - start - kMarkOffset));
    // Last, so a record cut short by a failed write never looks complete.
    patch32(bundle, start + kMarkOffset, kCompletionMark);
}

bool isBundle(std::span<const uint8_t> data)
{
    // Only the first word is checked. Data shorter than four bytes fails the read and gives false.
    Reader reader(data, 0, data.size());
    return reader.u32() == kRecordTag && reader.ok();
}

LoadedRecord loadFunctionRecord(std::span<const uint8_t> data, size_t offset)
{
    LoadedRecord loaded;
    // An offset at or past the end returns the default result, with no record read.
    if (offset >= data.size())
        return loaded;
    // From here every early return reports a malformed record, except the unknown constant kind
    // below.
    loaded.status = kMalformedRecord;
    Reader prefix(data, offset, data.size());
    const uint32_t tag = prefix.u32();
    const uint32_t length = prefix.u32();
    const uint32_t mark = prefix.u32();
    // A missing mark means the write never finished. The length bound keeps the record's end
    // inside data.
    if (!prefix.ok() || tag != kRecordTag || mark != kCompletionMark ||
        length > data.size() - offset - kMarkOffset)
        return loaded;
    const size_t end = offset + kMarkOffset + length;
    // This reader starts at the header chunk and is bounded by the record's end, so no chunk can
    // reach past it.
    Reader reader(data, offset + kHeaderTagOffset, end);
    FunctionProto& function = loaded.function;

    const std::optional<size_t> headerLength = reader.chunk(kHeaderTag);
    if (!headerLength)
        return loaded;
    // Each header text must end inside the header chunk.
    const size_t headerEnd = reader.position() + *headerLength;
    function.guid = reader.text(headerEnd);
    function.name = reader.text(headerEnd);
    function.fileName = reader.text(headerEnd);
    function.paramCount = reader.u8();
    function.defaultCount = reader.u8();
    function.localCount = reader.u8();
    const uint32_t constantCount = reader.u32();
    // Reading stops early once a read fails; the check below catches it.
    for (int i = 0; i < function.defaultCount && reader.ok(); ++i)
        function.defaultIndices.push_back(reader.i32());
    // The header must end exactly at its chunk length with the end byte, so a missing or extra
    // field is refused.
    if (!reader.ok() || reader.u8() != kHeaderEnd || reader.position() != headerEnd)
        return loaded;

    const std::optional<size_t> poolLength = reader.chunk(kPoolTag);
    if (!poolLength)
        return loaded;
    const size_t poolStart = reader.position();
    const size_t poolEnd = poolStart + *poolLength;
    // The pool is skipped for now; string constants read it later by offset.
    reader.skipTo(poolEnd);

    const std::optional<size_t> constantsLength = reader.chunk(kConstantsTag);
    // The chunk must hold exactly eight bytes for each constant the header counted.
    if (!constantsLength || *constantsLength / 8 != constantCount || *constantsLength % 8 != 0)
        return loaded;
    function.constants.reserve(constantCount);
    for (uint32_t i = 0; i < constantCount; ++i) {
        const uint32_t kind = reader.u32();
        const uint32_t value = reader.u32();
        ProtoConstant& constant = function.constants.emplace_back();
        constant.kind = static_cast<ValueKind>(kind);
        if (kind == static_cast<uint32_t>(ValueKind::Int)) {
            constant.intValue = static_cast<int32_t>(value);
        } else if (kind == static_cast<uint32_t>(ValueKind::Float)) {
            constant.floatValue = std::bit_cast<float>(value);
        } else if (kind == static_cast<uint32_t>(ValueKind::String)) {
            // A string's offset must fall inside the pool.
            if (value >= *poolLength)
                return loaded;
            // A separate reader bounded to the pool keeps a string from running into the following
            // chunk.
            Reader text(data, poolStart + value, poolEnd);
            constant.text = text.text(poolEnd);
            if (!text.ok())
                return loaded;
        } else {
            // An unknown constant kind reports kNoRecord instead of a malformed record.
            loaded.status = kNoRecord;
            return loaded;
        }
    }

    const std::optional<size_t> codeLength = reader.chunk(kCodeTag);
    if (!codeLength || *codeLength % 4 != 0)
        return loaded;
    function.code.reserve(*codeLength / 4);
    // These reads stay inside the record because chunk already checked the length.
    for (size_t i = 0; i < *codeLength / 4; ++i)
        function.code.push_back(reader.u32());

    const std::optional<size_t> linesLength = reader.chunk(kLinesTag);
    if (!linesLength || *linesLength % 12 != 0)
        return loaded;
    for (size_t i = 0; i < *linesLength / 12; ++i) {
        LineEntry& entry = function.lines.emplace_back();
        entry.line = reader.i32();
        entry.first = reader.i32();
        entry.end = reader.i32();
    }

    const std::optional<size_t> endLength = reader.chunk(kEndTag);
    // The end chunk must be empty and end exactly at the record's end. The whole function is
    // checked last, once every field is read.
    if (!endLength || *endLength != 0 || reader.position() != end || !functionFits(function))
        return loaded;
    // next is where the following record would start in data.
    loaded.next = end;
    loaded.status = end < data.size() ? kMoreRecords : kLastRecord;
    return loaded;
}

} // namespace Mossy
