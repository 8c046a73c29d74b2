// The data half of the standard library as scripts call it: its
// registration, the failures of every native, the shuffle's draws, the
// preference stores, appending to files, tab-separated tables and line
// lists, asset checks and clocks. Plain array and sort behaviour is covered
// by the programs in tests/scripts/stdlib_data.
#include "LogCapture.h"
#include "core/ScratchDataDirectory.h"
#include "core/ScratchFolder.h"

#include "RecordingCompilerHost.h"
#include "core/GGArchive.h"
#include "core/GGFileIO.h"
#include "core/GGPaths.h"
#include "core/GGRandom.h"
#include "core/GGUserPrefs.h"
#include "script/MossyCompiler.h"
#include "script/MossyUsage.h"
#include "script/MossyVM.h"
#include "script/host/ScriptHost.h"
#include "script/lib/MossyStandardLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Mossy;

namespace {

// A value in a form that does not depend on table layout: tables list their
// keys sorted, floats carry an "f", strings are quoted.
std::string describe(const Value& v)
{
    // 64 bytes holds the %g text of one float or of a point's two floats.
    char text[64];
    switch (v.kind) {
    case kNull: return "null";
    case kInt: return std::to_string(v.i);
    // %g drops trailing zeros, so 12.5 prints as "12.5f" and 0 as "0f".
    case kFloat: std::snprintf(text, sizeof text, "%gf", static_cast<double>(v.f)); return text;
    case kPoint:
        std::snprintf(text, sizeof text, "(%g,%g)", static_cast<double>(v.point.x),
                      static_cast<double>(v.point.y));
        return text;
    // Tables print keys without quotes. A key that is itself quoted text therefore shows its own
    // quotes, as in {"v"="q"}.
    case kString: return "\"" + std::string(v.string->view()) + "\"";
    case kArray: {
        std::string out = "[";
        for (int32_t i = 0; i < v.array->count(); ++i)
            out += (i ? "," : "") + describe(v.array->data()[i]);
        return out + "]";
    }
    case kTable: {
        std::vector<std::pair<std::string, std::string>> entries;
        // nextOccupied returns the next used node at or after the index, or a negative value when
        // none is left. Each key is read as a string.
        for (int32_t i = v.table->nextOccupied(0); i >= 0; i = v.table->nextOccupied(i + 1))
            entries.emplace_back(v.table->nodeAt(i).key->view(), describe(v.table->nodeAt(i).value));
        // Sorting by key text, then by value text, makes the output independent of hash order.
        std::sort(entries.begin(), entries.end());
        std::string out = "{";
        for (size_t i = 0; i < entries.size(); ++i)
            out += (i ? "," : "") + entries[i].first + "=" + entries[i].second;
        return out + "}";
    }
    // Any other kind is shown by its kind name only.
    default: return kindName(v.kind);
    }
}

// A machine with the standard library and reference counting on, so the
// sanitizers see every hold the natives take and give back.
class DataLibrary : public testing::Test {
  protected:
    void SetUp() override
    {
        // s_printed is static so the captureless print lambda can append to it. It is cleared here
        // because it outlives each test.
        s_printed.clear();
        m_host = std::make_unique<ScriptHost>(kCountingOn);
        m_vm = &m_host->vm();
        m_vm->handlers().print = [](const char* text) { s_printed += text; };
        // Errors are read from the machine; the report is not needed.
        m_vm->handlers().runtimeError = [](Thread*, const char*, const char*, int) {};
        // Registered after the handlers are set, on a machine with counting on.
        registerStandardLibrary(*m_vm);
    }

    void TearDown() override
    {
        // The engine's random state is shared, so it is put back to 0. A seed set by the shuffle
        // test then never reaches a later test.
        setEngineRandomState(0);
        // m_vm points into the host, so it is cleared before the host is destroyed.
        m_vm = nullptr;
        m_host.reset();
    }

    void run(const std::string& source)
    {
        RecordingCompilerHost host;
        Compiler compiler(&host);
        // A failing ASSERT here returns from run only; the calling test continues.
        ASSERT_TRUE(compiler.compile(source, "test.mossy", 1)) << host.lastErrorText() << "\n" << source;
        Prototype* root = m_vm->loadBundle(compiler.bundle());
        ASSERT_NE(root, nullptr);
        // Runs the root prototype at once. The two false arguments are passed as they stand.
        m_vm->run(root, false, false);
    }

    // Runs "::result <- EXPRESSION" after the set-up lines and describes the
    // result; a runtime error gives its message instead.
    std::string evaluate(const std::string& expression, const std::string& setUp = "")
    {
        // Clears any earlier error, so errorCode() after the run reflects only this source.
        m_vm->clearError();
        run(setUp + "\n::result <- " + expression + "\n");
        if (m_vm->errorCode())
            return "error: " + std::string(m_vm->lastError()->view());
        // The result goes into the root table through "<-". The root table persists across runs
        // within a test, so a later evaluate overwrites the same slot.
        const Value* result = m_vm->rootTable()->slot(String::intern("result"));
        return result ? describe(*result) : "no result";
    }

    std::unique_ptr<ScriptHost> m_host;
    MossyVM* m_vm = nullptr;
    static inline std::string s_printed;
};

TEST_F(DataLibrary, RegistersItsNativesInOneRunInOrder)
{
    const char* const names[] = {
        "arrayappend",    "arrayprepend",     "arrayadd",        "arrayextend",       "arrayresize",
        "arrayfind",      "arrayremoveindex", "arrayfindremove", "arrayinsertbefore", "arrayinsertafter",
        "arrayshuffle",   "arrayfirst",       "arraylast",       "arrayremovefirst",  "arrayremovelast",
        "arrayfilter",    "arrayapply",       "arraycount",      "arraysort",         "arrayrsort",
        "is_table",       "is_array",         "is_int",          "is_float",          "is_string",
        "is_number",      "is_function",      "is_point",        "appendfile",        "gametime",
        "microtime",      "systemtime",       "setuserpref",     "getuserpref",       "setprivatepref",
        "getprivatepref", "addprivatepref",   "syncprefs",       "assetexists",       "loadtsv",
        "loadtsvtable",   "loadtsvarray",     "loadarray"};
    // Natives must hold consecutive indices in exactly the listed order, starting wherever
    // arrayappend landed.
    const int32_t first = m_vm->nativeIndex(names[0]);
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(m_vm->nativeIndex(names[i]), first + static_cast<int32_t>(i)) << names[i];
    // The two table loaders are one native registered under two names, so they share one handler.
    EXPECT_EQ(m_vm->native(m_vm->nativeIndex("loadtsvtable"))->handler,
              m_vm->native(m_vm->nativeIndex("loadtsv"))->handler);
}

TEST_F(DataLibrary, EntersUsageTextsWhenRegistered)
{
    const struct {
        const char* name;
        const char* usage;
    } cases[] = {
        {"arrayresize", "arrayresize(array,size)|arrayresize(array,size,value)"},
        {"setuserpref", "setuserpref(key,value)"},
        {"getuserpref", "getuserpref(key,default=null)"},
        {"setprivatepref", "setprivatepref(key,value)"},
        {"getprivatepref", "getprivatepref(key,default=null)"},
        {"addprivatepref", "addprivatepref(key,value)"},
        {"syncprefs", "syncprefs()"},
    };
    for (const auto& c : cases) {
        // Only some natives enter a usage text. arrayappend enters none, so usageFor gives nullptr
        // for it.
        const char* usage = usageFor(c.name);
        ASSERT_NE(usage, nullptr) << c.name;
        EXPECT_STREQ(usage, c.usage) << c.name;
    }
    EXPECT_EQ(usageFor("arrayappend"), nullptr);
}

TEST_F(DataLibrary, FailuresReportTheirMessageAndCode)
{
    const struct {
        const char* name;
        const char* call;
        const char* message;
        int code;
    } cases[] = {
        {"append", "arrayappend({}, 1)", "Appending to non-array.", -1009},
        {"prepend", "arrayprepend(null, 1)", "Prepending to non-array.", -1009},
        {"add", "arrayadd(\"a\", 1)", "Adding to non-array.", -1009},
        {"extend target", "arrayextend(null, [])", "arrayextend on non-array", -1009},
        {"extend source", "arrayextend([], {})", "arrayextend using non-array", -1009},
        {"resize", "arrayresize(3, 1)", "arrayresize on non-array", -1009},
        {"find", "arrayfind(null, 1)", "arrayfind in non-array.", -1009},
        {"remove index on a table", "arrayremoveindex({}, 0)", "arrayremove in non-array.", -1009},
        {"remove at a float index", "arrayremoveindex([1], 0.0)", "using non-int as an array index.", -1009},
        {"find and remove", "arrayfindremove(1, 1)", "arrayfindremove in non-array.", -1009},
        {"insert at a text index", "arrayinsertbefore([], \"0\", 1)", "using non-int as an array index.",
         -1009},
        {"insert at a null index", "arrayinsertafter([], null, 1)", "using non-int as an array index.",
         -1009},
        {"insert into a non-array", "arrayinsertafter({}, 0, 1)", "arrayremove in non-array.", -1009},
        {"insert with both wrong", "arrayinsertbefore({}, 0.5, 1)", "using non-int as an array index.",
         -1009},
        {"shuffle", "arrayshuffle({})", "shuffling non-array", -1},
        {"first", "arrayfirst(null)", "arrayfirst on non-array.", -1009},
        {"last", "arraylast(null)", "arraylast on non-array.", -1009},
        {"remove first", "arrayremovefirst(null)", "arrayremovefirst on non-array.", -1009},
        {"remove last", "arrayremovelast(null)", "arrayremovelast on non-array.", -1009},
        {"filter a non-array", "arrayfilter(null, function(i, v) { return 1 })",
         "Using arrayfilter on non-array.", -1},
        {"filter with a non-function", "arrayfilter([], 1)", "Using arrayfilter with a non-function.", -1},
        {"apply to a non-array", "arrayapply({}, function(v) { return v })", "Using arrayapply on non-array.",
         -1},
        {"apply a non-function", "arrayapply([], null)", "Using arrayapply with a non-function.", -1},
        {"sort a non-array", "arraysort({})", "Using arrayrsort on non-array.", -1},
        {"reverse sort a non-array", "arrayrsort(\"x\")", "Using arrayrsort on non-array.", -1},
        {"sort with a non-function", "arraysort([2, 1], 1)", "arraysort(array,func)", -1},
        {"sort with a null function", "arrayrsort([2, 1], null)", "arraysort(array,func)", -1},
        {"filter function of the wrong size", "arrayfilter([1], function(v) { return 1 })",
         "Passed 2 values to lamda, expected 1", -1004},
        {"store a closure", "setuserpref(\"k\", function() {})", "Saving unreconized value to Prefs.", -1},
        {"store a closure privately", "setprivatepref(\"k\", function() {})",
         "Saving unreconized value to Prefs.", -1},
        {"read with a number key", "getuserpref(1)", "Use getUserPref(string,[default_value])", -1},
        {"read privately with a null key", "getprivatepref(null, 2)",
         "Use getUserPref(string,[default_value])", -1},
    };
    // Each call runs as its own script. errorCode() is read right after evaluate, so it is the
    // code this call raised.
    for (const auto& c : cases) {
        EXPECT_EQ(evaluate(c.call), std::string("error: ") + c.message) << c.name;
        EXPECT_EQ(m_vm->errorCode(), c.code) << c.name;
    }
}

// The generator's step, written out here so the test does not lean on the
// engine's own draw.
struct Lcg {
    // Seeded from the test's seed, then advanced in place. Its final value is compared with the
    // engine's state after the shuffle.
    uint32_t state;
    uint32_t draw()
    {
        // Example with seed 0: the state becomes 2531011, and the draw is 2531011 >> 16 = 38.
        state = state * 214013u + 2531011u;
        return state >> 16;
    }
};

TEST_F(DataLibrary, ShuffleExchangesWithOneIntegerDrawPerPosition)
{
    for (const uint32_t seed : {0u, 1u, 12345u, 0xDEADBEEFu}) {
        for (const int count : {0, 1, 2, 3, 7, 12}) {
            std::vector<int> expected(static_cast<size_t>(count));
            std::iota(expected.begin(), expected.end(), 0);
            Lcg lcg{seed};
            // Position i draws c in [0, count - i) and swaps with i + c. The last position draws
            // nothing, so count n makes n - 1 draws. With seed 0 and two elements, 38 % 2 = 0, so
            // no swap happens and the result stays [0,1].
            for (int i = 0; i + 1 < count; ++i) {
                const uint32_t c = lcg.draw() % static_cast<uint32_t>(count - i);
                if (c != 0)
                    std::swap(expected[static_cast<size_t>(i)], expected[static_cast<size_t>(i) + c]);
            }
            std::string want = "[";
            for (int i = 0; i < count; ++i)
                want += (i ? "," : "") + std::to_string(expected[static_cast<size_t>(i)]);
            want += "]";
            // The engine is seeded only after the expected order is built, and right before the
            // script shuffles.
            setEngineRandomState(seed);
            const std::string label =
                "seed " + std::to_string(seed) + ", " + std::to_string(count) + " elements";
            // The script builds 0..count-1 with arrayappend. arrayshuffle's return value is what
            // gets described.
            EXPECT_EQ(evaluate("arrayshuffle(list)", "local list = []\nfor (local i = 0; i < " +
                                                         std::to_string(count) +
                                                         "; i++) { arrayappend(list, i) }"),
                      want)
                << label;
            // Exactly one draw per exchanged position, none for 0 or 1 elements.
            EXPECT_EQ(engineRandomState(), lcg.state) << label;
        }
    }
}

// The stores live in a scratch data directory, never the user's own folder.
class DataLibraryPrefs : public DataLibrary {
  protected:
    void SetUp() override
    {
        // The scratch directory is a member, so it already exists when SetUp checks made(). It
        // lives until the fixture is destroyed.
        DataLibrary::SetUp();
        ASSERT_TRUE(m_data.made());
    }

    ScratchDataDirectory m_data;
};

TEST_F(DataLibraryPrefs, StoredValuesReadBackByKind)
{
    const struct {
        const char* name;
        const char* stored;
        const char* defaultValue;
        const char* expected;
    } cases[] = {
        {"int", "7", nullptr, "7"},
        {"int with a text default", "7", "\"\"", "\"7\""},
        {"int with an int default", "7", "1", "7"},
        {"float", "2.5", nullptr, "2.5f"},
        {"float with a text default", "2.5", "\"x\"", "\"2.5\""},
        {"text", "\"blue\"", "3", "\"blue\""},
        {"empty text", "\"\"", nullptr, "\"\""},
        {"point", "point(1.5, -2)", nullptr, "(1.5,-2)"},
        {"array", "[1, \"a\", [2.5]]", nullptr, "[1,\"a\",[2.5f]]"},
        {"table", "{ a = 1, b = { c = \"d\" } }", nullptr, "{a=1,b={c=\"d\"}}"},
        {"null removes the key", "null", "5", "5"},
        {"null removes the key, no default", "null", nullptr, "null"},
    };
    // Both stores run the same rows. Each row first stores 1 under "k", so the null rows show an
    // existing key being removed.
    for (const char* store : {"user", "private"}) {
        for (const auto& c : cases) {
            const std::string read = std::string("get") + store + "pref(\"k\"" +
                                     (c.defaultValue ? std::string(", ") + c.defaultValue : "") + ")";
            const std::string setUp =
                std::string("set") + store + "pref(\"k\", 1)\nset" + store + "pref(\"k\", " + c.stored + ")";
            EXPECT_EQ(evaluate(read, setUp), c.expected) << store << ": " << c.name;
        }
    }
}

TEST_F(DataLibraryPrefs, MissingKeysAnswerTheDefaultArgument)
{
    const struct {
        const char* name;
        const char* read;
        const char* expected;
    } cases[] = {
        {"int default", "getuserpref(\"none\", 5)", "5"},
        {"float default", "getuserpref(\"none\", 0.5)", "0.5f"},
        {"text default", "getprivatepref(\"none\", \"x\")", "\"x\""},
        {"empty text default", "getprivatepref(\"none\", \"\")", "\"\""},
        {"no default", "getuserpref(\"none\")", "null"},
        {"table default comes back itself", "getuserpref(\"none\", { a = 1 })", "{a=1}"},
        {"point default", "getuserpref(\"none\", point(1, 2))", "(1,2)"},
    };
    // No setup runs, so "none" is absent and the default argument, or null, comes back.
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(c.read), c.expected) << c.name;
}

TEST_F(DataLibraryPrefs, SyncWritesChangedStoresThatReadBackAfterAReload)
{
    const std::string userFile = m_data.folder().file("Prefs.json");
    const std::string privateFile = m_data.folder().file("Save.dat");
    // A store without a file starts out changed, so the first sync writes
    // both; once saved, an unchanged store is not written again.
    run("syncprefs()");
    ASSERT_TRUE(fileExists(userFile.c_str()));
    ASSERT_TRUE(fileExists(privateFile.c_str()));
    std::filesystem::remove(userFile);
    std::filesystem::remove(privateFile);
    run("syncprefs()");
    EXPECT_FALSE(fileExists(userFile.c_str())) << "an unchanged store is not written";
    EXPECT_FALSE(fileExists(privateFile.c_str()));

    run("setuserpref(\"volume\", 3)\nsetprivatepref(\"coins\", 40)\nsetprivatepref(\"spot\", point(4, "
        "5))\nsyncprefs()");
    ASSERT_TRUE(fileExists(userFile.c_str()));
    ASSERT_TRUE(fileExists(privateFile.c_str()));
    // The user store holds the key in readable text.
    EXPECT_NE(fileBytes(userFile).find("volume"), std::string::npos);
    // The key's bytes are absent from the private file.
    EXPECT_EQ(fileBytes(privateFile).find("coins"), std::string::npos) << "the private store is scrambled";

    // discardPrefs drops the in-memory stores, so the next reads come from the files just written.
    // "coins" reading null from the user store shows the two stores stay apart.
    discardPrefs();
    EXPECT_EQ(evaluate("[getuserpref(\"volume\"), getprivatepref(\"coins\"), getuserpref(\"coins\")]"),
              "[3,40,null]");
}

TEST_F(DataLibraryPrefs, AddPrivatePrefAddsToAStoredNumber)
{
    const struct {
        const char* name;
        const char* stored;
        const char* add;
        const char* expected;
    } cases[] = {
        {"nothing stored", "null", "addprivatepref(\"n\", 5)", "[5,5]"},
        {"int stored", "3", "addprivatepref(\"n\", 4)", "[7,7]"},
        {"negative amount", "3", "addprivatepref(\"n\", -10)", "[-7,-7]"},
        {"float stored reads as an int", "2.9", "addprivatepref(\"n\", 1)", "[3,3]"},
        {"float amount is truncated", "1", "addprivatepref(\"n\", 2.7)", "[3,3]"},
        {"text stored is no number", "\"12\"", "addprivatepref(\"n\", 2)", "[2,2]"},
        {"key alone answers the stored int", "4", "addprivatepref(\"n\")", "[4,4]"},
        {"key alone over text stores 0", "\"6\"", "addprivatepref(\"n\")", "[0,0]"},
        // The store keeps a value that already reads as the int it is given.
        {"key alone leaves a float that reads as the sum", "6.5", "addprivatepref(\"n\")", "[6,6.5f]"},
    };
    // Each row stores afresh, then reads both the value addprivatepref returned and the stored
    // value.
    for (const auto& c : cases) {
        const std::string setUp =
            std::string("setprivatepref(\"n\", ") + c.stored + ")\nlocal added = " + c.add;
        EXPECT_EQ(evaluate("[added, getprivatepref(\"n\")]", setUp), c.expected) << c.name;
    }
    EXPECT_EQ(evaluate("getuserpref(\"n\")"), "null") << "the user store is not touched";
}

class DataLibraryFiles : public DataLibrary {
  protected:
    void SetUp() override
    {
        DataLibrary::SetUp();
        ASSERT_TRUE(m_folder.made());
    }

    // A script string literal of a path in the scratch folder.
    std::string quotedPath(const char* name) const { return "\"" + m_folder.file(name) + "\""; }

    ScratchFolder m_folder;
};

TEST_F(DataLibraryFiles, AppendFileAddsLinesEndedWithCarriageReturnAndNewline)
{
    const std::string path = quotedPath("log.txt");
    // Each text call appends the text and "\r\n". The int 2 adds nothing, the empty text adds a
    // bare "\r\n", and a non-text path writes nothing without raising an error.
    run("appendfile(" + path + ", \"one\")\nappendfile(" + path + ", 2)\nappendfile(" + path +
        ", \"\")\nappendfile(" + path + ", \"two\")\nappendfile(5, \"lost\")");
    EXPECT_EQ(m_vm->errorCode(), 0);
    EXPECT_EQ(fileBytes(m_folder.file("log.txt")), "one\r\n\r\ntwo\r\n");
    // A null line does not even create the file.
    run("appendfile(" + quotedPath("other.txt") + ", null)");
    EXPECT_FALSE(fileExists(m_folder.file("other.txt").c_str())) << "a non-text appends nothing";
}

TEST_F(DataLibraryFiles, TabSeparatedFilesLoadAsTablesOfRows)
{
    const struct {
        const char* name;
        const char* text;
        const char* native;
        // Expected results for the table loaders come from the sorted describe. The first column
        // is the row key, a leading "-" drops that column or row, and a trailing space is trimmed
        // before a cell is read as a number.
        const char* expected;
    } cases[] = {
        {"skipped column and row", "name\tvalue\t-note\napple\t3 \tred\n-old\t1\n", "loadtsv",
         "{apple={name=\"apple\",value=3}}"},
        {"second name of the same loader", "name\tvalue\t-note\napple\t3 \tred\n", "loadtsvtable",
         "{apple={name=\"apple\",value=3}}"},
        {"later row with the same key wins", "k\tv\na\t1\nb\t2\na\t3\n", "loadtsv",
         "{a={k=\"a\",v=3},b={k=\"b\",v=2}}"},
        {"cells: float, text, missing and empty", "k\tf\tt\tm\nr\t1.5\tx y\t\n", "loadtsv",
         "{r={f=1.5f,k=\"r\",m=null,t=\"x y\"}}"},
        {"blank and empty-keyed lines are dropped", "k\tv\n\n\t5\nr\t1\r\n", "loadtsv", "{r={k=\"r\",v=1}}"},
        {"header quotes go before its trailing space", "\"k\"\t\"v\" \n\"a\" \t\"q\"\t\n", "loadtsv",
         "{a={\"v\"=\"q\",k=\"a\"}}"},
        {"key column skipped: no rows", "-k\tv\na\t1\n", "loadtsv", "{}"},
        {"numeric key stays text", "id\tv\n7\tx\n", "loadtsv", "{7={id=7,v=\"x\"}}"},
        {"header alone", "k\tv\n", "loadtsv", "{}"},
        {"empty file", "", "loadtsv", "null"},
        {"rows in file order", "a\tb\n1\tx\n2\ty\n", "loadtsvarray", "[{a=1,b=\"x\"},{a=2,b=\"y\"}]"},
        {"header tab runs count once", "a\t\tb\n1\t2\t3\n", "loadtsvarray", "[{a=1,b=2}]"},
        {"blank line is a row of nulls", "a\tb\n1\t2\n\n3\t4\n", "loadtsvarray",
         "[{a=1,b=2},{a=null,b=null},{a=3,b=4}]"},
        {"skipped and blank column names", " \t-x\tc\r\n1\t2\t3\r\n", "loadtsvarray", "[{c=3}]"},
        {"quotes stay, trailing space goes", "a\tb\n\"q\" \t 5\t\n", "loadtsvarray",
         "[{a=\"\"q\"\",b=\" 5\"}]"},
        {"empty header", "\n1\n", "loadtsvarray", "null"},
        {"empty file as rows", "", "loadtsvarray", "null"},
        {"lines as they are", "a\r\n b \t\n\nc", "loadarray", "[\"a\",\" b \t\",\"\",\"c\"]"},
        {"empty file has no lines", "", "loadarray", "[]"},
    };
    for (const auto& c : cases) {
        // Each case rewrites the same file, so no case sees the text of an earlier one.
        m_folder.put("table.tsv", c.text);
        // In the loadtsv rows, blank lines and lines with an empty key are dropped, while
        // loadtsvarray keeps a blank line as a row of nulls. An empty file or empty header gives
        // null, but loadarray gives [] and keeps every line, minus "\r", with spaces and tabs
        // intact.
        EXPECT_EQ(evaluate(std::string(c.native) + "(" + quotedPath("table.tsv") + ")"), c.expected)
            << c.name;
    }
}

TEST_F(DataLibraryFiles, LoadersGiveNullForAFileThatCannotBeRead)
{
    for (const char* native : {"loadtsv", "loadtsvtable", "loadtsvarray", "loadarray"}) {
        // The capture is scoped to the two calls for one native.
        LogCapture log;
        EXPECT_EQ(evaluate(std::string(native) + "(" + quotedPath("missing.tsv") + ")"), "null") << native;
        // A non-text argument also answers null rather than raising an error.
        EXPECT_EQ(evaluate(std::string(native) + "(5)"), "null") << native;
    }
}

// Sheet frames the test's sheet layer knows, and the names it was asked for.
std::vector<std::string> g_framesAsked;
// Records every name the hook receives, then answers true only for the two listed names.
bool knownFrame(const char* name)
{
    g_framesAsked.emplace_back(name);
    const std::string text = name;
    return text == "ui:button" || text == "items.json:sword";
}

TEST_F(DataLibraryFiles, AssetExistsChecksContentAndSheetFrames)
{
    // items.json exists in the scratch folder, which becomes a search path, so it counts as
    // content.
    m_folder.put("items.json", "{}");
    addSearchPath(m_folder.path().c_str());
    m_host->hooks().sheetFrame = knownFrame;
    const struct {
        const char* name;
        const char* call;
        // The rows show a single-colon name goes to the hook whole. Three parts are refused
        // without asking. The two-argument form is joined as "sheet:frame" and asked only when the
        // sheet is found content and the frame is text.
        const char* expected;
        std::vector<std::string> asked;
    } cases[] = {
        {"content found in a search path", "assetexists(\"items.json\")", "1", {}},
        {"missing content", "assetexists(\"nothing.json\")", "0", {}},
        {"known frame", "assetexists(\"ui:button\")", "1", {"ui:button"}},
        {"unknown frame", "assetexists(\"ui:other\")", "0", {"ui:other"}},
        {"three parts", "assetexists(\"a:b:c\")", "0", {}},
        {"two empty parts", "assetexists(\":\")", "0", {":"}},
        {"sheet and frame apart", "assetexists(\"items.json\", \"sword\")", "1", {"items.json:sword"}},
        {"sheet that is no content", "assetexists(\"ui\", \"button\")", "0", {}},
        {"frame that is no text", "assetexists(\"items.json\", 5)", "0", {}},
        {"name that is no text", "assetexists(5)", "0", {}},
    };
    for (const auto& c : cases) {
        g_framesAsked.clear();
        // g_framesAsked is cleared per case, so asked lists only this call's names.
        EXPECT_EQ(evaluate(c.call), c.expected) << c.name;
        EXPECT_EQ(g_framesAsked, c.asked) << c.name;
    }
    // After the hook is removed, even a name the hook knew answers 0.
    m_host->hooks().sheetFrame = nullptr;
    EXPECT_EQ(evaluate("assetexists(\"ui:button\")"), "0") << "no sheet layer, no frames";
    // The search path is global state, so it is removed before the test ends.
    resetSearchPaths();
}

double fixedGameTime() { return 12.5; }

TEST_F(DataLibrary, GameTimeReadsTheInstalledClock)
{
    // With no clock installed, gametime answers 0 as a float.
    EXPECT_EQ(evaluate("gametime()"), "0f");
    m_host->hooks().gameTime = fixedGameTime;
    EXPECT_EQ(evaluate("gametime()"), "12.5f");
}

TEST_F(DataLibrary, MicrotimeStartsAtZeroAndSystemTimeIsNow)
{
    // All three values come from one run, so the two microtime calls and the systemtime call
    // happen back to back.
    run("::first <- microtime()\n::second <- microtime()\n::now <- systemtime()");
    const Value* first = m_vm->rootTable()->slot(String::intern("first"));
    const Value* second = m_vm->rootTable()->slot(String::intern("second"));
    const Value* now = m_vm->rootTable()->slot(String::intern("now"));
    ASSERT_TRUE(first && second && now);
    // The first microtime call answers exactly 0. The second must still be a float that is not
    // negative.
    EXPECT_EQ(describe(*first), "0f");
    ASSERT_EQ(second->kind, kFloat);
    EXPECT_GE(second->f, 0.0f);
    ASSERT_EQ(now->kind, kInt);
    // systemtime is whole seconds as an int. Both sides are read as unsigned 32-bit, and the test
    // allows a 5-second gap from the C library clock.
    EXPECT_NEAR(static_cast<double>(static_cast<uint32_t>(now->i)),
                static_cast<double>(static_cast<uint32_t>(std::time(nullptr))), 5.0);
}

} // namespace
