// Reading speed of the value formats on one ~10 MB tree shaped like room and
// sprite-sheet files: the text reader, RapidJSON's DOM parser on the same tree
// written as JSON, and the binary reader. After the runs one summary line
// gives the throughputs and the time ratios the loaders are held to.
#include "BenchTiming.h"

#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGNumber.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Entries are written until the value text reaches this size. A whole room or sheet is added at a
// time, so the text ends up somewhat larger.
constexpr size_t kTargetTextBytes = 10'000'000;
// These are the limits the summary line checks. The text reader's time may be at most three times
// RapidJSON's and must be at least twice the binary reader's; a miss is printed as NOT met.
constexpr double kMaxTextToRapidJsonTime = 3.0;
constexpr double kMinTextToBinaryTime = 2.0;

// A fixed seed, so every run reads the same bytes.
class Random {
  public:
    // A linear congruential step that wraps modulo 2^32 through unsigned overflow. The low 8 bits
    // are dropped and the rest is reduced into the span. Both ends are included: range(0, 99)
    // gives 0 to 99.
    int range(int low, int high)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return low + static_cast<int>((m_state >> 8) % static_cast<uint32_t>(high - low + 1));
    }
    // chance(30) is true for the 30 draws 0 to 29 out of 0 to 99.
    bool chance(int percent) { return range(0, 99) < percent; }

  private:
    uint32_t m_state = 20261213;
};

// "12.25" from 1225: digits and one dot, which both readers take as a float.
std::string decimalText(int hundredths)
{
    char buffer[32];
    // The sign is printed apart from the magnitude, so -5 gives "-0.05"; formatting -5 / 100
    // directly would give 0 and lose the sign. 1225 gives "12.25" and 7 gives "0.07".
    const int magnitude = hundredths < 0 ? -hundredths : hundredths;
    std::snprintf(buffer, sizeof buffer, "%s%d.%02d", hundredths < 0 ? "-" : "", magnitude / 100,
                  magnitude % 100);
    return buffer;
}

std::string numbered(const char* prefix, int number, const char* suffix = "")
{
    char buffer[96];
    // The number is zero-padded to four digits: numbered("room_", 7) gives "room_0007". Numbers of
    // five digits print in full.
    std::snprintf(buffer, sizeof buffer, "%s%04d%s", prefix, number, suffix);
    return buffer;
}

// Writes one tree twice: as value text (bare keys, ":" separators, no commas,
// points "(x, y)", YES/NO, ";" comments, a root without braces) and as JSON
// (quoted keys, commas, points [x, y], true/false). Both get the same line
// breaks and indentation, so neither reader is timed on less layout.
class TwinWriter {
  public:
    // The root level is pushed here and never popped. This keeps m_levels from ever being empty
    // and gives the root's entries indentation 0.
    TwinWriter() { m_levels.push_back({}); }

    std::string text;
    // The JSON opens a brace for the root, which the value text leaves bare; finish closes it.
    std::string json = "{";

    void finish()
    {
        json += "\n}\n";
        text += '\n';
    }

    // The JSON gets a comma before every key except a container's first, and the key then starts a
    // new line at the current depth.
    void key(std::string_view name)
    {
        separate();
        newLine();
        text += name;
        text += ": ";
        json += '"';
        json += name;
        json += "\": ";
    }
    void element()
    {
        // first is read before separate clears it. Inline elements are split by a space, with none
        // before the first: three integers give "1 2 3" in the text and "1, 2, 3" in the JSON.
        const bool first = m_levels.back().first;
        separate();
        if (!m_levels.back().inlineElements)
            newLine();
        else if (!first)
            both(" ");
    }
    void comment(std::string_view line)
    {
        // Comments go into the text only and leave the first flag alone, so they don't change the
        // commas the JSON gets.
        text += '\n';
        text.append(indentation(), ' ');
        text += "; ";
        text += line;
    }

    void beginDictionary()
    {
        text += '{';
        json += '{';
        m_levels.push_back({});
    }
    void endDictionary()
    {
        // A dictionary still flagged first got no entries and closes as "{}". Otherwise the
        // closing brace goes on its own line at the parent's depth, because the level is popped
        // before newLine.
        const bool empty = m_levels.back().first;
        m_levels.pop_back();
        if (!empty)
            newLine();
        text += '}';
        json += '}';
    }
    void beginArray(bool inlineElements)
    {
        text += '[';
        json += '[';
        m_levels.push_back({.inlineElements = inlineElements});
    }
    void endArray()
    {
        // Inline arrays and empty arrays close on the same line.
        const bool wasInline = m_levels.back().inlineElements || m_levels.back().first;
        m_levels.pop_back();
        if (!wasInline)
            newLine();
        text += ']';
        json += ']';
    }

    // No escaping is done here; none of the generated strings hold a quote or a backslash.
    void string(std::string_view value) { both('"' + std::string(value) + '"'); }
    // A bare word in the text, a quoted string in JSON.
    void word(std::string_view value)
    {
        text += value;
        json += '"';
        json += value;
        json += '"';
    }
    void integer(int value) { both(std::to_string(value)); }
    void decimal(int hundredths) { both(decimalText(hundredths)); }
    void flag(bool value)
    {
        text += value ? "YES" : "NO";
        json += value ? "true" : "false";
    }
    void null()
    {
        text += "NULL";
        json += "null";
    }
    // Coordinates come in as text so that a decimal such as a pivot's "0.50" is written the same
    // way in both forms.
    void point(const std::string& x, const std::string& y)
    {
        text += '(' + x + ", " + y + ')';
        json += '[' + x + ", " + y + ']';
    }
    void point(int x, int y) { point(std::to_string(x), std::to_string(y)); }
    void rect(int x0, int y0, int x1, int y1)
    {
        const std::string a = std::to_string(x0), b = std::to_string(y0);
        const std::string c = std::to_string(x1), d = std::to_string(y1);
        // Rectangles are written without spaces, as nested pairs.
        text += "((" + a + ',' + b + "),(" + c + ',' + d + "))";
        json += "[[" + a + ',' + b + "],[" + c + ',' + d + "]]";
    }

  private:
    struct Level {
        bool first = true;
        bool inlineElements = false;
    };

    void both(const std::string& value)
    {
        text += value;
        json += value;
    }
    void separate()
    {
        // Commas go into the JSON only; the value text separates nothing.
        if (!m_levels.back().first)
            json += ',';
        m_levels.back().first = false;
    }
    // The root's entries sit at column 0; each container indents by four.
    size_t indentation() const { return 4 * (m_levels.size() - 1); }
    void newLine()
    {
        // The text's very first line break is skipped, so the text does not begin with an empty
        // line. The JSON always gets one, right after its opening brace.
        if (!text.empty())
            text += '\n';
        json += '\n';
        text.append(indentation(), ' ');
        json.append(indentation(), ' ');
    }

    // There is one level per open container, on top of the root's own level.
    std::vector<Level> m_levels;
};

constexpr const char* kVerbs[] = {"look", "use", "open", "close", "pick", "talk", "push", "pull"};
constexpr const char* kDirections[] = {"north", "east", "south", "west"};
constexpr const char* kAnimations[] = {"walk_left", "walk_right", "walk_up", "walk_down", "idle", "talk"};

// Every room has the same shape: 24 inline walkable points, 10 objects, 4 exits and a null lights
// entry. Only the numbers and flags vary with the generator.
void writeRoom(TwinWriter& w, Random& random, int number)
{
    const std::string name = numbered("room_", number);
    w.key(name);
    w.beginDictionary();
    w.comment("hand-placed after the layout pass");
    w.key("name");
    w.string(name);
    w.key("background");
    w.string("rooms/" + name + "/background.png");
    w.key("music");
    w.string(numbered("music/theme_", random.range(1, 40), ".ogg"));
    w.key("size");
    w.point(1280, 720);
    w.key("scale");
    w.decimal(random.range(40, 120));
    w.key("scrollable");
    w.flag(random.chance(30));
    w.key("walkable");
    w.beginArray(true);
    for (int i = 0; i < 24; ++i) {
        w.element();
        w.point(random.range(0, 1280), random.range(300, 720));
    }
    w.endArray();
    w.key("objects");
    w.beginArray(false);
    for (int i = 0; i < 10; ++i) {
        const std::string object = numbered("object_", i);
        w.element();
        w.beginDictionary();
        w.key("name");
        w.string(object);
        w.key("image");
        w.string("objects/" + name + "/" + object + ".png");
        w.key("pos");
        w.point(random.range(0, 1280), random.range(0, 720));
        w.key("hotspot");
        const int x = random.range(0, 1200), y = random.range(0, 640);
        // The hotspot's far corner lies 10 to 80 past the near one on each axis.
        w.rect(x, y, x + random.range(10, 80), y + random.range(10, 80));
        w.key("z");
        w.integer(random.range(-300, 2000));
        w.key("visible");
        w.flag(random.chance(80));
        w.key("useDistance");
        w.decimal(random.range(50, 400));
        w.key("verbs");
        w.beginArray(true);
        // Three verbs in a row are taken from a start of 0 to 5, so the last index is at most 7,
        // the last entry of kVerbs. A start of 5 gives talk, push, pull.
        for (int v = random.range(0, 5), n = v + 3; v < n; ++v) {
            w.element();
            w.string(kVerbs[v]);
        }
        w.endArray();
        w.key("state");
        w.word(random.chance(50) ? "closed" : "open");
        w.endDictionary();
    }
    w.endArray();
    w.key("exits");
    w.beginDictionary();
    for (const char* direction : kDirections) {
        w.key(direction);
        w.beginDictionary();
        w.key("target");
        w.string(numbered("room_", random.range(0, 999)));
        w.key("pos");
        w.point(random.range(0, 1280), random.range(0, 720));
        w.key("facing");
        w.word(direction);
        w.endDictionary();
    }
    w.endDictionary();
    w.key("lights");
    w.null();
    w.endDictionary();
}

void writeSpriteSheet(TwinWriter& w, Random& random, int number)
{
    // Six animations of six frames each give 36 frame dictionaries per sheet. The animations block
    // below lists the same names again.
    const std::string name = numbered("sheet_", number);
    w.key(name);
    w.beginDictionary();
    w.key("image");
    w.string("sprites/" + name + ".png");
    w.key("size");
    w.point(2048, 2048);
    w.key("frames");
    w.beginDictionary();
    for (const char* animation : kAnimations) {
        for (int i = 0; i < 6; ++i) {
            // numbered("walk_left_", 3, ".png") gives "walk_left_0003.png".
            w.key(numbered((std::string(animation) + "_").c_str(), i, ".png"));
            w.beginDictionary();
            const int width = random.range(32, 128), height = random.range(64, 200);
            w.key("frame");
            w.beginDictionary();
            w.key("x");
            w.integer(random.range(0, 1900));
            w.key("y");
            w.integer(random.range(0, 1900));
            w.key("w");
            w.integer(width);
            w.key("h");
            w.integer(height);
            w.endDictionary();
            w.key("rotated");
            w.flag(random.chance(20));
            w.key("trimmed");
            w.flag(random.chance(70));
            w.key("spriteSourceSize");
            w.beginDictionary();
            w.key("x");
            w.integer(random.range(0, 8));
            w.key("y");
            w.integer(random.range(0, 8));
            w.key("w");
            // The trimmed size is up to 8 smaller than the frame on each axis.
            w.integer(width - random.range(0, 8));
            w.key("h");
            w.integer(height - random.range(0, 8));
            w.endDictionary();
            w.key("sourceSize");
            w.beginDictionary();
            w.key("w");
            w.integer(width);
            w.key("h");
            w.integer(height);
            w.endDictionary();
            w.key("pivot");
            // The pivot's x is text from "0.00" to "1.00" and its y is always "1.00", so both stay
            // decimals in each form.
            w.point(decimalText(random.range(0, 100)), "1.00");
            w.endDictionary();
        }
    }
    w.endDictionary();
    w.key("animations");
    w.beginDictionary();
    for (const char* animation : kAnimations) {
        w.key(animation);
        w.beginDictionary();
        w.key("frames");
        w.beginArray(false);
        for (int i = 0; i < 6; ++i) {
            w.element();
            w.string(numbered((std::string(animation) + "_").c_str(), i, ".png"));
        }
        w.endArray();
        w.key("fps");
        w.integer(random.range(6, 24));
        w.key("loop");
        w.flag(random.chance(60));
        w.endDictionary();
    }
    w.endDictionary();
    w.endDictionary();
}

bool sameNumber(const rapidjson::Value& json, float value)
{
    // Numbers are compared as doubles within 1e-4, because the value tree holds floats: 0.07 as a
    // float is not exactly 0.07 as a double.
    return json.IsNumber() && std::fabs(json.GetDouble() - value) < 1e-4;
}

// The JSON twin of a value tree: points as [x, y], rectangles as
// [[x0, y0], [x1, y1]], YES/NO as true/false.
bool sameTree(const GGObject* value, const rapidjson::Value& json)
{
    // The function recurses down both trees and fails on the first mismatch of kind, count or
    // value.
    switch (value->baseKind()) {
    case kKindDictionary: {
        const auto* dictionary = static_cast<const GGDictionary*>(value);
        // Counts are compared first, then each JSON member is looked up by name in the dictionary.
        if (!json.IsObject() || json.MemberCount() != static_cast<rapidjson::SizeType>(dictionary->count()))
            return false;
        for (const auto& member : json.GetObject()) {
            const GGObject* entry = dictionary->objectFor(std::string_view(member.name.GetString()));
            if (!entry || !sameTree(entry, member.value))
                return false;
        }
        return true;
    }
    case kKindArray: {
        const auto* array = static_cast<const GGArray*>(value);
        if (!json.IsArray() || json.Size() != static_cast<rapidjson::SizeType>(array->count()))
            return false;
        for (int32_t i = 0; i < array->count(); ++i) {
            if (!sameTree(array->objectAt(i), json[static_cast<rapidjson::SizeType>(i)]))
                return false;
        }
        return true;
    }
    case kKindString:
    case kKindMutableString:
        return json.IsString() && static_cast<const GGString*>(value)->view() == json.GetString();
    case kKindNumber: {
        const auto* number = static_cast<const GGNumber*>(value);
        // A JSON boolean matches only an integer number, true as 1 and false as 0. The flags must
        // read back that way for the check to pass.
        if (json.IsBool())
            return number->isInt() && number->intValue() == (json.GetBool() ? 1 : 0);
        // Kinds must agree as well as values: an integer needs a JSON integer and a float needs a
        // JSON double. Every decimal is written with a dot, so RapidJSON reads it as a double.
        return number->isInt() ? json.IsInt() && json.GetInt() == number->intValue()
                               : json.IsDouble() && sameNumber(json, number->floatValue());
    }
    case kKindPointObject: {
        const GGPoint point = static_cast<const GGPointObject*>(value)->point();
        return json.IsArray() && json.Size() == 2 && sameNumber(json[0], point.x) &&
               sameNumber(json[1], point.y);
    }
    case kKindRectObject: {
        const GGRect rect = static_cast<const GGRectObject*>(value)->rect();
        return json.IsArray() && json.Size() == 2 && json[0].IsArray() && json[0].Size() == 2 &&
               json[1].IsArray() && json[1].Size() == 2 && sameNumber(json[0][0], rect.x0) &&
               sameNumber(json[0][1], rect.y0) && sameNumber(json[1][0], rect.x1) &&
               sameNumber(json[1][1], rect.y1);
    }
    // A null needs a JSON null; any other kind fails at default.
    case kKindNullObject: return json.IsNull();
    default: return false;
    }
}

// The same tree is held three ways: as the JSON string, as the value text and in its binary form.
// entries counts the top-level rooms and sheets.
struct Inputs {
    std::string json;
    GGRef<GGString> text;
    GGRef<GGData> binary;
    int entries = 0;
};

// This pointer is read by the benchmark functions and the summary. main passes it, together with
// prepareInputs, to runBenchmarksThenSummary.
Inputs* g_inputs = nullptr;

// Builds the three forms of the tree and checks that each reader sees all of
// it before anything is timed. The check parse also interns every name, so
// the timed runs read with a warm constant-string table, as a game does once
// its first room is loaded. Ends with the line saying what is read.
bool prepareInputs(Inputs& inputs)
{
    TwinWriter writer;
    Random random;
    while (writer.text.size() < kTargetTextBytes) {
        // Entries alternate: even ones are rooms and odd ones are sheets, each numbered by half
        // the entry count. So entries 0, 2 and 4 are room_0000 to room_0002, and 1 and 3 are
        // sheet_0000 and sheet_0001; no top-level key repeats.
        if (inputs.entries % 2 == 0)
            writeRoom(writer, random, inputs.entries / 2);
        else
            writeSpriteSheet(writer, random, inputs.entries / 2);
        ++inputs.entries;
    }
    writer.finish();
    inputs.json = std::move(writer.json);
    inputs.text = GGRef<GGString>::adopt(GGString::make(writer.text));

    // The scope keeps the check trees alive until the function returns. The binary form is
    // retained, so it outlives the scope.
    GGPoolScope pool;
    // The error is cleared first, so a stale error from earlier cannot fail this check.
    clearLastParseError();
    GGDictionary* tree = asDictionary(GGJson::parse(inputs.text.get(), nullptr));
    // A short tree shows up as a wrong top-level count. A reported error fails the check even when
    // the count is right.
    if (!tree || tree->count() != inputs.entries || lastParseError()) {
        std::fprintf(stderr, "value_format: the text reader did not read the generated text (%s)\n",
                     lastParseError() ? lastParseError()->text() : "wrong entry count");
        return false;
    }
    inputs.binary = GGRef<GGData>::retain(binaryForDictionary(tree));
    if (!inputs.binary) {
        std::fprintf(stderr, "value_format: the binary writer refused the tree\n");
        return false;
    }
    // The binary read is checked by top-level count only; the full comparison is between the text
    // tree and the JSON.
    GGDictionary* fromBinary = asDictionary(parseBinaryValue(inputs.binary->span(), nullptr));
    if (!fromBinary || fromBinary->count() != inputs.entries) {
        std::fprintf(stderr, "value_format: the binary reader did not read the binary form\n");
        return false;
    }
    rapidjson::Document document;
    document.Parse(inputs.json.data(), inputs.json.size());
    // This confirms that the two writer outputs hold the same tree, so the readers are timed on
    // equal content.
    if (document.HasParseError() || !sameTree(tree, document)) {
        std::fprintf(stderr, "value_format: the JSON does not hold the same tree as the value text\n");
        return false;
    }
    std::printf("input: %d rooms and sprite sheets; value text %d bytes, JSON %zu bytes, binary %d bytes\n",
                inputs.entries, inputs.text->length(), inputs.json.size(), inputs.binary->length());
    return true;
}

// Each iteration drops what it read: the pool pop frees the tree, as a
// loader's own pool would.
void textReader(benchmark::State& state)
{
    const GGString* text = g_inputs->text.get();
    for (auto _ : state) {
        pushPool();
        benchmark::DoNotOptimize(GGJson::parse(text, nullptr));
        popPool();
    }
    // Throughput counts the text's full length for each iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text->length());
}

void rapidJsonDom(benchmark::State& state)
{
    const std::string& json = g_inputs->json;
    for (auto _ : state) {
        // The document is made and destroyed inside the loop, so its allocation and freeing are
        // timed, as the pool pop is for the other two readers.
        rapidjson::Document document;
        document.Parse(json.data(), json.size());
        benchmark::DoNotOptimize(document.MemberCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

void binaryReader(benchmark::State& state)
{
    const std::span<const uint8_t> bytes = g_inputs->binary->span();
    for (auto _ : state) {
        pushPool();
        benchmark::DoNotOptimize(parseBinaryValue(bytes, nullptr));
        popPool();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Each reader runs for at least 2 seconds.
BENCHMARK(textReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(rapidJsonDom)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(binaryReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The text reader is held against RapidJSON and against the binary reader,
// each figure the best of its interleaved rounds.
void printSummary()
{
    const GGString* textInput = g_inputs->text.get();
    const std::string& json = g_inputs->json;
    const std::span<const uint8_t> bytes = g_inputs->binary->span();
    // The three lambdas repeat the benchmark bodies, so the summary times the same work. The
    // results are in seconds and are printed as milliseconds through the * 1e3.
    const auto [text, rapid, binary] = bestOfInterleavedRounds(
        [&] {
            pushPool();
            benchmark::DoNotOptimize(GGJson::parse(textInput, nullptr));
            popPool();
        },
        [&] {
            rapidjson::Document document;
            document.Parse(json.data(), json.size());
            benchmark::DoNotOptimize(document.MemberCount());
        },
        [&] {
            pushPool();
            benchmark::DoNotOptimize(parseBinaryValue(bytes, nullptr));
            popPool();
        });
    // These are ratios of times, so a value below 1 means the text reader is faster. For example,
    // text at 30 ms against RapidJSON at 12 ms gives 2.50, within 3; against binary at 10 ms it
    // gives 3.00, which is at least 2.
    const double textToRapid = text / rapid;
    const double textToBinary = text / binary;
    std::printf(
        "summary (best of %d interleaved rounds): text %.1f ms %.1f MiB/s, RapidJSON %.1f ms %.1f MiB/s, "
        "binary %.1f ms %.1f MiB/s; text/RapidJSON time %.2fx (at most %.0fx: %s), text/binary time "
        "%.2fx (at least %.0fx: %s)\n",
        kSummaryRounds, text * 1e3, mebibytesPerSecond(static_cast<size_t>(textInput->length()), text),
        rapid * 1e3, mebibytesPerSecond(json.size(), rapid), binary * 1e3,
        mebibytesPerSecond(bytes.size(), binary), textToRapid, kMaxTextToRapidJsonTime,
        textToRapid <= kMaxTextToRapidJsonTime ? "met" : "NOT met", textToBinary, kMinTextToBinaryTime,
        textToBinary >= kMinTextToBinaryTime ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    // runBenchmarksThenSummary is given the inputs, the step that builds them and the summary to
    // print.
    return runBenchmarksThenSummary(argc, argv, g_inputs, prepareInputs, printSummary);
}
