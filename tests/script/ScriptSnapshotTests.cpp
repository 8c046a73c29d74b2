// The script world as a save keeps it: a program's world is snapshot, put
// through the value binary form and restored into a fresh machine that ran a
// (possibly changed) program, then looked at member by member. Damaged
// snapshots are built by hand with the cell writer and must be refused with
// the root left as it was.
#include "RecordingCompilerHost.h"
#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "script/MossyCompiler.h"
#include "script/MossyVM.h"
#include "script/host/ScriptSnapshot.h"
#include "script/host/SnapshotFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Mossy;

// Each test that loops over these runs once with counting off (0) and once with kCountingOn, so
// sharing and cycles are checked under both memory modes.
constexpr int kCountingModes[] = {0, kCountingOn};

// A machine that ran one program, with the catalogue its boot left.
class World {
  public:
    // The print handler writes into the static s_output, so every World shares one output buffer
    // and only output() clears it.
    explicit World(int countingBits) : m_vm(countingBits)
    {
        m_vm.handlers().print = [](const char* text) { s_output += text; };
    }

    // The catalogue is built only when the program compiled and ran cleanly. It names the
    // functions reachable from the root at that moment, so functions made by a later run() get no
    // name.
    bool boot(const std::string& source)
    {
        if (!run(source))
            return false;
        catalogue.build(root());
        return true;
    }

    // True only when the source compiled, its bundle loaded, and the machine's error code is 0
    // after the run.
    bool run(const std::string& source) { return compileAndRun(m_vm, source) && m_vm.errorCode() == 0; }

    // What the source printed.
    std::string output(const std::string& source)
    {
        // Cleared before running, so the result holds only what this source printed and not what
        // boot printed.
        s_output.clear();
        EXPECT_TRUE(run(source));
        return s_output;
    }

    Table* root() const { return m_vm.rootTable(); }
    MossyVM& vm() { return m_vm; }

  private:
    // Made first and so gone last: the catalogue holds closures of it.
    MossyVM m_vm;
    // Static because the print handler is a lambda with no capture and can reach no member.
    static inline std::string s_output;

  public:
    // Declared after m_vm, so it is destroyed before the machine whose closures it holds.
    FunctionCatalogue catalogue;
};

// A null table or a missing key both give a default Value, which the tests check with isNull().
Value member(Table* table, std::string_view key)
{
    const Value* slot = table ? table->slot(String::intern(key)) : nullptr;
    return slot ? *slot : Value();
}

// Null unless the member holds a table, so a missing member and a member of another kind both read
// as null.
Table* tableMember(Table* table, std::string_view key)
{
    const Value value = member(table, key);
    return value.kind == kTable ? value.table : nullptr;
}

// Interns the key; the table must not be null.
void setMember(Table* table, std::string_view key, const Value& value)
{
    table->set(String::intern(key), value);
}

// Bindings by key, the same table object for its key both ways.
class KeyedBindings final : public SnapshotBindings {
  public:
    // Key to bound table; each table should appear under one key for bindingOf to be unambiguous.
    std::map<std::string, Table*> tables;

    // Linear scan over the map. A table with no binding gets an empty key.
    std::string bindingOf(const Table* table) const override
    {
        for (const auto& [key, bound] : tables) {
            if (bound == table)
                return key;
        }
        return {};
    }
    // A key with no table gives null, which the restore reports in missingBindings (see the
    // "actor:Gone" case).
    Table* tableFor(std::string_view key) const override
    {
        const auto found = tables.find(std::string(key));
        return found == tables.end() ? nullptr : found->second;
    }
};

// The snapshot as a file holds it: written in the binary form and read back.
GGRef<GGDictionary> throughBinary(const GGDictionary* snapshot)
{
    // A failed write records a test failure but still returns normally, with an empty reference,
    // so the caller's ASSERT_TRUE(snapshot) stops the test.
    const GGData* bytes = binaryForDictionary(snapshot);
    EXPECT_NE(bytes, nullptr);
    if (!bytes)
        return {};
    // Retained, so the parsed copy outlives the World it was taken from and can be restored after
    // that World is gone.
    return GGRef<GGDictionary>::retain(asDictionary(parseBinaryValue(bytes->span(), nullptr)));
}

// Snapshots with no bindings by default, then puts the result through the binary form, so every
// restore sees what a file would give back.
GGRef<GGDictionary> snapshotOf(World& world, const SnapshotBindings& bindings = SnapshotBindings(),
                               SnapshotProblems* problems = nullptr)
{
    return throughBinary(snapshotScriptWorld(world.root(), world.catalogue, bindings, problems));
}

// The reason the restore gives is attached to the failed expectation, so a refused snapshot shows
// why.
bool restoreInto(World& world, const GGDictionary* snapshot,
                 const SnapshotBindings& bindings = SnapshotBindings(), SnapshotProblems* problems = nullptr)
{
    std::string reason;
    const bool restored =
        restoreScriptWorld(snapshot, world.root(), world.catalogue, bindings, problems, &reason);
    EXPECT_TRUE(restored) << reason;
    return restored;
}

TEST(ScriptSnapshot, SharingCyclesAndParentsSurviveInBothCountingModes)
{
    for (const int bits : kCountingModes) {
        // A fresh pool each pass, so objects from the counting-off pass do not mix with the
        // counting-on pass.
        const GGPoolScope pool;
        GGRef<GGDictionary> snapshot;
        {
            World saved(bits);
            ASSERT_TRUE(
                saved.boot("shared <- { name = \"box\", n = 7 }\n"
                           "pair <- { left = shared, right = shared }\n"
                           "pair.self <- pair\n"
                           "list <- [shared, pair, \"text\", [1, 2], null]\n"
                           "list[4] = list\n"
                           "Outer <- { label = \"outer\", inner = { ask = function() { return label } } }\n"
                           "setdelegate(shared, pair)\n"));
            snapshot = snapshotOf(saved);
        }
        ASSERT_TRUE(snapshot);
        World restored(bits);
        // The restored program defines Outer with no label and a member keep that the save lacks.
        // This checks that saved members are written over and unsaved ones stay.
        ASSERT_TRUE(restored.boot("Outer <- { inner = { ask = function() { return label } } }\n"
                                  "keep <- \"boot value\"\n"));
        ASSERT_TRUE(restoreInto(restored, snapshot.get()));
        Table* root = restored.root();
        Table* shared = tableMember(root, "shared");
        Table* pair = tableMember(root, "pair");
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(tableMember(pair, "left"), shared) << "counting " << bits;
        EXPECT_EQ(tableMember(pair, "right"), shared);
        EXPECT_EQ(tableMember(pair, "self"), pair);
        // The delegate set by setdelegate in the saved program comes back as a link to the same
        // restored pair.
        EXPECT_EQ(shared->delegate(), pair);
        EXPECT_EQ(member(shared, "n").i, 7);
        const Value list = member(root, "list");
        ASSERT_EQ(list.kind, kArray);
        ASSERT_EQ(list.array->count(), 5);
        EXPECT_EQ(list.array->at(0)->table, shared);
        EXPECT_EQ(list.array->at(1)->table, pair);
        EXPECT_EQ(list.array->at(2)->string->view(), "text");
        // list[4] was set to the list itself, so the restored array must hold its own object, not
        // a copy.
        EXPECT_EQ(list.array->at(4)->array, list.array);
        EXPECT_EQ(member(root, "keep").string->view(), "boot value")
            << "a member the save lacks keeps its value";
        // The nested table finds the outer table's names through its parent.
        EXPECT_EQ(restored.output("print(Outer.inner.ask())\n"), "outer\n");
    }
}

TEST(ScriptSnapshot, NumbersPointsAndStringsComeBackBitForBit)
{
    const GGPoolScope pool;
    // Covers negative zero, the smallest normal float, the smallest denormal, the largest float,
    // negative infinity and one value given only by its bit pattern. Each is compared by bits
    // below, so negative zero cannot pass as zero.
    const std::vector<float> floats = {0.1f,
                                       -0.0f,
                                       1e-38f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::bit_cast<float>(0x7fc00123u)};
    const std::vector<int32_t> ints = {0, -1, 255, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()};
    // The lengths are given explicitly so the embedded NULs stay in the strings. The list includes
    // the empty string and a string that is one NUL.
    const std::vector<std::string> texts = {"", "plain", std::string("nul\0inside\0", 11),
                                            std::string("\0", 1)};
    GGRef<GGDictionary> snapshot;
    {
        World saved(kCountingOn);
        ASSERT_TRUE(saved.boot(""));
        // Set into the root before its values are appended; the root holds the same array object
        // either way.
        Array* values = Array::make(0);
        setMember(saved.root(), "values", Value::makeObject(kArray, values));
        for (const float f : floats)
            values->append(Value::makeFloat(f));
        for (const int32_t i : ints)
            values->append(Value::makeInt(i));
        for (const std::string& text : texts)
            values->append(stringValue(text));
        values->append(Value::makePoint(0.1f, -0.0f));
        // A root key that itself contains a NUL (12 bytes) must come back under the same key.
        setMember(saved.root(), std::string("key\0with nul", 12), Value::makeInt(3));
        snapshot = snapshotOf(saved);
    }
    ASSERT_TRUE(snapshot);
    World restored(kCountingOn);
    ASSERT_TRUE(restored.boot(""));
    ASSERT_TRUE(restoreInto(restored, snapshot.get()));
    const Value values = member(restored.root(), "values");
    ASSERT_EQ(values.kind, kArray);
    // 7 floats + 5 ints + 4 strings + 1 point = 17 elements, in the order they were appended.
    ASSERT_EQ(values.array->count(), static_cast<int32_t>(floats.size() + ints.size() + texts.size() + 1));
    const Value* at = values.array->data();
    for (const float f : floats) {
        EXPECT_EQ(at->kind, kFloat);
        // The raw 32 bits are compared, not the float values, so signed zeros and the bit-pattern
        // float must match exactly.
        EXPECT_EQ(at->u, std::bit_cast<uint32_t>(f)) << f;
        ++at;
    }
    for (const int32_t i : ints) {
        EXPECT_EQ(at->kind, kInt);
        EXPECT_EQ(at->i, i);
        ++at;
    }
    for (const std::string& text : texts) {
        ASSERT_EQ(at->kind, kString);
        EXPECT_EQ(at->string->view(), text);
        ++at;
    }
    ASSERT_EQ(at->kind, kPoint);
    // Point components are also compared by bits, so the y of -0.0 must keep its sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(at->point.x), std::bit_cast<uint32_t>(0.1f));
    EXPECT_EQ(std::bit_cast<uint32_t>(at->point.y), std::bit_cast<uint32_t>(-0.0f));
    EXPECT_EQ(member(restored.root(), std::string("key\0with nul", 12)).i, 3);
}

TEST(ScriptSnapshot, FunctionsAreBoundByNameToTheRunningProgram)
{
    for (const int bits : kCountingModes) {
        const GGPoolScope pool;
        GGRef<GGDictionary> snapshot;
        SnapshotProblems saveProblems;
        {
            World saved(bits);
            ASSERT_TRUE(saved.boot("function greet() { return \"old greet\" }\n"
                                   "function farewell() { return \"bye\" }\n"
                                   "Quay <- { door = { interact = function() { return \"old door\" } } }\n"
                                   "hook <- greet\n"
                                   "later <- { a = farewell, b = farewell }\n"));
            // Made after the boot, so the catalogue has no name for it.
            ASSERT_TRUE(saved.run("function made() { return 1 }\nfirst <- made\nsecond <- made\n"));
            // Problems found while saving are collected here; the restore collects its own in a
            // separate list.
            snapshot = snapshotOf(saved, SnapshotBindings(), &saveProblems);
        }
        ASSERT_TRUE(snapshot);
        // "made" is held by both first and second but appears in the list only once, named by file
        // and function.
        ASSERT_EQ(saveProblems.unnamedFunctions.size(), 1u) << "one function, reported once";
        EXPECT_EQ(saveProblems.unnamedFunctions[0], "test.mossy:made");
        World restored(bits);
        // The running program changes greet and the door's interact, drops farewell for goodbye,
        // and has no hook or later. Saved closures must therefore bind to whatever now carries the
        // saved name.
        ASSERT_TRUE(restored.boot("function greet() { return \"new greet\" }\n"
                                  "function goodbye() { return \"renamed\" }\n"
                                  "Quay <- { door = { interact = function() { return \"new door\" } } }\n"));
        SnapshotProblems problems;
        ASSERT_TRUE(restoreInto(restored, snapshot.get(), SnapshotBindings(), &problems));
        // hook was saved by the name "greet" and interact by its path Quay.door.interact, so both
        // now run the new program's code.
        EXPECT_EQ(restored.output("print(hook(), \" \", Quay.door.interact())\n"), "new greet new door\n");
        // farewell is referenced from the root and twice from later, yet it is reported missing
        // once, and every reference to it becomes null.
        EXPECT_EQ(problems.missingFunctions, std::vector<std::string>{"farewell"});
        EXPECT_TRUE(member(restored.root(), "farewell").isNull());
        EXPECT_TRUE(member(tableMember(restored.root(), "later"), "a").isNull());
        EXPECT_TRUE(member(restored.root(), "first").isNull()) << "an unnamed function is saved as null";
        // goodbye is absent from the save, so the restore leaves the boot's closure in place.
        EXPECT_EQ(member(restored.root(), "goodbye").kind, kClosure)
            << "the running program's own function stays";
    }
}

TEST(ScriptSnapshot, ARestoredWorldGoesWhenNothingHoldsIt)
{
    const GGPoolScope pool;
    GGRef<GGDictionary> snapshot;
    {
        World saved(kCountingOn);
        ASSERT_TRUE(saved.boot(""));
        // Made without parents: a parent link back to a holder is a cycle
        // that counting never frees, restored or not.
        Table* data = Table::make(nullptr);
        Table* inner = Table::make(nullptr);
        Array* list = Array::make(0);
        setMember(saved.root(), "data", Value::makeObject(kTable, data));
        setMember(data, "list", Value::makeObject(kArray, list));
        setMember(data, "again", Value::makeObject(kTable, inner));
        setMember(inner, "text", stringValue("restored only"));
        list->append(Value::makeObject(kTable, inner));
        list->append(Value::makeObject(kTable, inner));
        snapshot = snapshotOf(saved);
    }
    ASSERT_TRUE(snapshot);
    World restored(kCountingOn);
    ASSERT_TRUE(restored.boot(""));
    // Counted after the boot and before the restore, so the difference is only what the restore
    // makes.
    const int objects = heapObjectCount();
    const int strings = internedStringCount();
    ASSERT_TRUE(restoreInto(restored, snapshot.get()));
    // Three objects: data, list and inner. inner is reached through data.again and twice through
    // list, yet it is restored as one shared table.
    EXPECT_EQ(heapObjectCount(), objects + 3);
    // Removing the only root reference must free data, and through it list and inner, under
    // reference counting.
    restored.root()->remove(String::intern("data"));
    EXPECT_EQ(heapObjectCount(), objects) << "every table and array the restore made is freed";
    EXPECT_LE(internedStringCount(), strings + 1) << "only the key the root keeps stays interned";
}

TEST(ScriptSnapshot, CatalogueNamesByShortestPathThenKeyOrder)
{
    World world(kCountingOn);
    ASSERT_TRUE(world.boot("function f() { return 1 }\n"
                           "b <- { g = function() { return 2 }, again = f }\n"
                           "a <- { h = b.g, loop = null }\n"
                           "a.loop = a\n"
                           "z <- { deep = { g = b.g } }\n"));
    // g is reachable as b.g and a.h (two steps each) and as z.deep.g (three steps). The shortest
    // paths tie, and "a" sorts before "b", so the name is a.h.
    const Value g = member(tableMember(world.root(), "b"), "g");
    ASSERT_EQ(g.kind, kClosure);
    EXPECT_EQ(world.catalogue.nameOf(g.closure->proto), "a.h");
    EXPECT_EQ(world.catalogue.closureNamed("a.h"), g.closure);
    // Only the chosen name resolves; the other paths to the same function give null.
    EXPECT_EQ(world.catalogue.closureNamed("b.g"), nullptr) << "one name per function";
    const Value f = member(world.root(), "f");
    // f is reachable as f (one step) and as b.again (two steps), so the shorter root name wins.
    EXPECT_EQ(world.catalogue.nameOf(f.closure->proto), "f");
    // Only two functions exist in the program, however many paths reach them.
    EXPECT_EQ(world.catalogue.size(), 2u);
}

TEST(ScriptSnapshot, BoundTablesRestoreIntoTheEnginesOwnTable)
{
    const GGPoolScope pool;
    GGRef<GGDictionary> snapshot;
    {
        World saved(kCountingOn);
        ASSERT_TRUE(saved.boot("shared <- { n = 1 }\n"));
        KeyedBindings bindings;
        // Both tables are bound in the save. Only room will have a table in the restored program;
        // gone will not.
        Table* room = Table::make(saved.root());
        Table* gone = Table::make(saved.root());
        bindings.tables = {{"room:Quay", room}, {"actor:Gone", gone}};
        setMember(saved.root(), "Quay", Value::makeObject(kTable, room));
        setMember(saved.root(), "Gone", Value::makeObject(kTable, gone));
        setMember(room, "visited", Value::makeInt(1));
        // prop shares the root's shared table, so the restore must link the bound table to the
        // same restored shared.
        setMember(room, "prop", member(saved.root(), "shared"));
        setMember(gone, "mood", Value::makeInt(4));
        snapshot = snapshotOf(saved, bindings);
    }
    ASSERT_TRUE(snapshot);
    World restored(kCountingOn);
    ASSERT_TRUE(restored.boot(""));
    // The engine's own table, made before the restore and not yet reachable from the root, with a
    // value the save changes and a member the save lacks.
    const Held room(Value::makeObject(kTable, Table::make(restored.root())));
    setMember(room->table, "visited", Value::makeInt(0));
    setMember(room->table, "engineOnly", Value::makeInt(9));
    KeyedBindings bindings;
    bindings.tables = {{"room:Quay", room->table}};
    SnapshotProblems problems;
    // The restore writes the saved room's members into this table instead of making a new one, and
    // also stores the table in the root under Quay.
    ASSERT_TRUE(restoreInto(restored, snapshot.get(), bindings, &problems));
    EXPECT_EQ(tableMember(restored.root(), "Quay"), room->table);
    // The saved value 1 replaces the engine's 0, while engineOnly, unknown to the save, keeps 9.
    EXPECT_EQ(member(room->table, "visited").i, 1);
    EXPECT_EQ(member(room->table, "engineOnly").i, 9);
    EXPECT_EQ(tableMember(room->table, "prop"), tableMember(restored.root(), "shared"));
    EXPECT_EQ(problems.missingBindings, std::vector<std::string>{"actor:Gone"});
    Table* gone = tableMember(restored.root(), "Gone");
    ASSERT_NE(gone, nullptr) << "a binding the game lacks becomes a table of the scripts' own";
    EXPECT_EQ(member(gone, "mood").i, 4);
}

TEST(ScriptSnapshot, TheSameWorldGivesTheSameBytes)
{
    const GGPoolScope pool;
    World world(kCountingOn);
    ASSERT_TRUE(world.boot("function f() {}\n"
                           "t <- { a = [1, 2.5, \"x\"], b = { c = f }, d = \"y\" }\n"
                           "t.b.up <- t\n"));
    // Taken straight from the world twice, without the binary round trip. Equal bytes mean neither
    // table order nor anything else in the snapshot varies between two calls on an unchanged
    // world.
    const GGData* first =
        binaryForDictionary(snapshotScriptWorld(world.root(), world.catalogue, {}, nullptr));
    const GGData* second =
        binaryForDictionary(snapshotScriptWorld(world.root(), world.catalogue, {}, nullptr));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::vector<uint8_t>(first->span().begin(), first->span().end()),
              std::vector<uint8_t>(second->span().begin(), second->span().end()));
}

// A hand-made snapshot: the cells are given as a list of numbers and cells.
struct HandSnapshot {
    // One table means the root alone. The default strings give the key indexes 0 to 2 that the
    // hand-built cells use, and the version defaults to the current format.
    int32_t tables = 1;
    int32_t arrays = 0;
    std::string cells;
    std::vector<std::string> strings = {"k0", "k1", "k2"};
    std::vector<std::string> functions;
    std::map<std::string, int32_t> bindings;
    int32_t version = SnapshotFormat::kVersion;
};

using namespace SnapshotFormat;

// Each pair is a tag and a payload. A negative tag writes the payload as a plain number (member
// counts and key indexes), and any other tag writes a cell of that kind.
std::string cells(std::initializer_list<std::pair<int, uint32_t>> items)
{
    std::string out;
    for (const auto& [tag, payload] : items) {
        if (tag < 0)
            putNumber(out, payload);
        else
            putCell(out, static_cast<Tag>(tag), payload);
    }
    return out;
}
// The tag that makes cells() write a plain number instead of a cell.
constexpr int kCount = -1;

// Fills every key a snapshot has, from the hand description. Bindings map a key to a table index,
// and the cell text is stored as one string.
GGDictionary* dictionaryOf(const HandSnapshot& hand)
{
    GGDictionary* snapshot = dictionary();
    snapshot->setObjectOwned(kVersionKey, GGNumber::makeInt(hand.version));
    snapshot->setObjectOwned(kTableCountKey, GGNumber::makeInt(hand.tables));
    snapshot->setObjectOwned(kArrayCountKey, GGNumber::makeInt(hand.arrays));
    snapshot->setObjectOwned(kCellsKey, GGString::make(hand.cells));
    GGArray* strings = GGArray::make();
    for (const std::string& text : hand.strings)
        strings->appendOwned(GGString::make(text));
    snapshot->setObjectOwned(kStringsKey, strings);
    GGArray* functions = GGArray::make();
    for (const std::string& name : hand.functions)
        functions->appendOwned(GGString::make(name));
    snapshot->setObjectOwned(kFunctionsKey, functions);
    GGDictionary* bindings = GGDictionary::make();
    for (const auto& [key, table] : hand.bindings)
        bindings->setObjectOwned(key, GGNumber::makeInt(table));
    snapshot->setObjectOwned(kBindingsKey, bindings);
    return snapshot;
}

// Root: no parent or delegate, members k0 -> table 1 and k1 -> table 2.
const std::string kRootWithTwo = cells({{kNullCell, 0},
                                        {kNullCell, 0},
                                        {kCount, 2},
                                        {kCount, 0},
                                        {kTableCell, 1},
                                        {kCount, 1},
                                        {kTableCell, 2}});
// A table with null parent, null delegate and a member count of 0, which is the whole cell text of
// the root in most damaged cases.
const std::string kPlainTable = cells({{kNullCell, 0}, {kNullCell, 0}, {kCount, 0}});

TEST(ScriptSnapshot, HandMadeSnapshotsOfSelfDelegatesAndNulPiecesAreTaken)
{
    const GGPoolScope pool;
    World world(kCountingOn);
    ASSERT_TRUE(world.boot(""));
    // Table 1 has a null parent, itself as delegate and no members. Table 2 is plain, and the root
    // links to both through keys k0 and k1.
    HandSnapshot hand{.tables = 3,
                      .cells =
                          kRootWithTwo + cells({{kNullCell, 0}, {kTableCell, 1}, {kCount, 0}}) + kPlainTable};
    GGDictionary* snapshot = dictionaryOf(hand);
    GGArray* pieces = array();
    pieces->appendOwned(GGString::make("a"));
    pieces->appendOwned(GGString::make(""));
    // Adds a fourth string entry given as a list of two pieces. The restore takes it here, while a
    // list of one piece is refused in the wrong-shape test.
    asArray(snapshot->objectFor(kStringsKey))->append(pieces);
    ASSERT_TRUE(restoreInto(world, snapshot));
    Table* own = tableMember(world.root(), "k0");
    ASSERT_NE(own, nullptr);
    // A table may be its own delegate, unlike the loop of delegates through the root, which the
    // next test refuses.
    EXPECT_EQ(own->delegate(), own);
}

TEST(ScriptSnapshot, DamagedSnapshotsAreRefusedAndTheRootStaysAsItWas)
{
    // Each case breaks one rule of the layout in kRootWithTwo. Examples: a table count that the
    // cells do not fill ("cut short") or overfill ("letters left over"), a table cell naming a
    // table past the count, a key or string index past the strings, a member count longer than the
    // cells, a parent or delegate that is not a table or null, a repeated key, parent or delegate
    // loops, and bindings of the root, out of range or doubled.
    const struct Case {
        const char* what;
        HandSnapshot hand;
    } cases[] = {
        {"another version", {.cells = kPlainTable, .version = 2}},
        {"no tables", {.tables = 0, .cells = kPlainTable}},
        {"more tables than letters", {.tables = 100, .cells = kPlainTable}},
        {"negative arrays", {.arrays = -1, .cells = kPlainTable}},
        {"cut short", {.tables = 3, .cells = kRootWithTwo + kPlainTable}},
        {"letters left over", {.cells = kPlainTable + "0"}},
        {"a letter outside the alphabet", {.cells = kPlainTable.substr(0, 2) + "!"}},
        {"a number that never ends", {.cells = kPlainTable.substr(0, 2) + "zzzzzzzzzzzzzz"}},
        {"a table index out of range", {.tables = 2, .cells = kRootWithTwo + kPlainTable}},
        {"a key index out of range",
         {.cells = cells({{kNullCell, 0}, {kNullCell, 0}, {kCount, 1}, {kCount, 7}, {kIntCell, 1}})}},
        {"a string cell out of range",
         {.cells = cells({{kNullCell, 0}, {kNullCell, 0}, {kCount, 1}, {kCount, 0}, {kStringCell, 3}})}},
        {"a function cell with no functions",
         {.cells = cells({{kNullCell, 0}, {kNullCell, 0}, {kCount, 1}, {kCount, 0}, {kFunctionCell, 0}})}},
        {"an array cell with no arrays",
         {.cells = cells({{kNullCell, 0}, {kNullCell, 0}, {kCount, 1}, {kCount, 0}, {kArrayCell, 0}})}},
        {"an array longer than the letters", {.arrays = 1, .cells = kPlainTable + cells({{kCount, 50}})}},
        {"a member count past the letters", {.cells = cells({{kNullCell, 0}, {kNullCell, 0}, {kCount, 40}})}},
        {"a parent that is a number", {.cells = cells({{kIntCell, 4}, {kNullCell, 0}, {kCount, 0}})}},
        {"a delegate that is a string", {.cells = cells({{kNullCell, 0}, {kStringCell, 0}, {kCount, 0}})}},
        {"a key given twice",
         {.cells = cells({{kNullCell, 0},
                          {kNullCell, 0},
                          {kCount, 2},
                          {kCount, 0},
                          {kIntCell, 1},
                          {kCount, 0},
                          {kIntCell, 2}})}},
        {"parents in a loop",
         {.tables = 3,
          .cells = kRootWithTwo + cells({{kTableCell, 2}, {kNullCell, 0}, {kCount, 0}}) +
                   cells({{kTableCell, 1}, {kNullCell, 0}, {kCount, 0}})}},
        {"delegates in a loop through the root",
         {.tables = 3,
          .cells = cells({{kNullCell, 0},
                          {kTableCell, 1},
                          {kCount, 2},
                          {kCount, 0},
                          {kTableCell, 1},
                          {kCount, 1},
                          {kTableCell, 2}}) +
                   cells({{kNullCell, 0}, {kTableCell, 2}, {kCount, 0}}) +
                   cells({{kNullCell, 0}, {kTableCell, 0}, {kCount, 0}})}},
        {"a binding of the root", {.cells = kPlainTable, .bindings = {{"room:A", 0}}}},
        {"a binding out of range",
         {.tables = 3, .cells = kRootWithTwo + kPlainTable + kPlainTable, .bindings = {{"room:A", 3}}}},
        {"two bindings of one table",
         {.tables = 3,
          .cells = kRootWithTwo + kPlainTable + kPlainTable,
          .bindings = {{"room:A", 1}, {"room:B", 1}}}},
    };
    for (const Case& test : cases) {
        const GGPoolScope pool;
        World world(kCountingOn);
        // The boot gives the root a table and k0 = 5. k0 is also the key the hand cells use, so a
        // restore that wrote anything before refusing would show here.
        ASSERT_TRUE(world.boot("keep <- { n = 1 }\nk0 <- 5\n"));
        Table* keep = tableMember(world.root(), "keep");
        const int32_t count = world.root()->count();
        std::string reason;
        // Restored as built, without the binary round trip, so each damage reaches the restore
        // exactly as written.
        EXPECT_FALSE(restoreScriptWorld(dictionaryOf(test.hand), world.root(), world.catalogue,
                                        SnapshotBindings(), nullptr, &reason))
            << test.what;
        EXPECT_FALSE(reason.empty()) << test.what;
        EXPECT_EQ(world.root()->count(), count) << test.what;
        EXPECT_EQ(tableMember(world.root(), "keep"), keep) << test.what;
        EXPECT_EQ(member(world.root(), "k0").i, 5) << test.what;
        // The root had no delegate, so a refused delegate loop must not leave one set.
        EXPECT_EQ(world.root()->delegate(), nullptr) << test.what;
    }
}

// Each case replaces one key of an otherwise acceptable plain snapshot with a value of the wrong
// kind.
TEST(ScriptSnapshot, SnapshotsOfTheWrongShapeAreRefused)
{
    const GGPoolScope pool;
    World world(kCountingOn);
    ASSERT_TRUE(world.boot(""));
    const struct Case {
        const char* what;
        const char* key;
        GGObject* value;
    } cases[] = {
        {"cells that are a number", kCellsKey, numberWithInt(4)},
        {"a string list that is text", kStringsKey, stringWithText("k0")},
        {"a string that is a number", kStringsKey,
         [] {
             GGArray* list = array();
             list->append(numberWithInt(1));
             return list;
         }()},
        {"NUL pieces that are one piece", kStringsKey,
         [] {
             GGArray* list = array();
             GGArray* pieces = array();
             pieces->append(stringWithText("a"));
             list->append(pieces);
             return list;
         }()},
        {"a function name that is empty", kFunctionsKey,
         [] {
             GGArray* list = array();
             list->append(stringWithText(""));
             return list;
         }()},
        {"a binding that is text", kBindingsKey,
         dictionaryWithObjectsAndKeys({{"room:A", stringWithText("1")}})},
        {"a table count that is a float", kTableCountKey, numberWithFloat(1)},
    };
    for (const Case& test : cases) {
        // A one-table snapshot that restores as it stands, so the only fault in each case is the
        // value written over test.key.
        GGDictionary* snapshot = dictionaryOf({.cells = kPlainTable});
        snapshot->setObject(test.key, test.value);
        std::string reason;
        EXPECT_FALSE(
            restoreScriptWorld(snapshot, world.root(), world.catalogue, SnapshotBindings(), nullptr, &reason))
            << test.what;
        EXPECT_FALSE(reason.empty()) << test.what;
    }
    std::string reason;
    // A null snapshot is refused as well.
    EXPECT_FALSE(
        restoreScriptWorld(nullptr, world.root(), world.catalogue, SnapshotBindings(), nullptr, &reason));
}

} // namespace
