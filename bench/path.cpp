// The walkbox path search on a generated room: 20 cross-shaped walkboxes in
// a 5 x 4 lattice whose arms overlap, so their union is one walk area with
// 12 holes and well over 100 walk corners. Times the union, the graph build
// and path queries between random inside points; the summary holds the
// query time to its bar.
#include "BenchTiming.h"

#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "world/WalkBoxes.h"

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Twenty crosses, centred from (200, 200) to (1000, 800) in steps of kSpacing; each arm reaches
// 120 from its centre, so neighbouring arms overlap by 120 + 120 − 200 = 40.
constexpr int kColumns = 5;
constexpr int kRows = 4;
constexpr float kSpacing = 200;
// The summary divides the best time of one whole query pass by kQueries, so a 15 ms pass is 15 us
// a query, within the 20 us bar.
constexpr int kQueries = 1000;
constexpr double kQueryBarSeconds = 20e-6;

struct Inputs {
    GGRef<GGArray> elements;
    GGRef<WalkBoxes> walkboxes;
    std::vector<std::pair<GGPoint, GGPoint>> queries;
};

// The timed functions read through this pointer without a check, so they rely on it pointing at
// inputs that prepare has filled.
Inputs* g_inputs = nullptr;

// A cross with a square middle wider than its arms: eight concave corners
// where the arms meet the middle, arms reaching past the cell into the
// neighbours' arms.
std::string crossPolygon(float cx, float cy)
{
    // Middle half-width 50, arm half-width 25, arm reach 120: one cross's right arm spans cx + 50
    // to cx + 120, and the next cross's left arm spans cx + 80 to cx + 150, so the two share a
    // 40-wide strip in the same y band.
    constexpr float c = 50;
    constexpr float w = 25;
    constexpr float l = kSpacing / 2 + 20;
    const float corners[][2] = {{l, -w},  {l, w},   {c, w},  {c, c},  {w, c},   {w, l},   {-w, l},
                                {-w, c},  {-c, c},  {-c, w}, {-l, w}, {-l, -w}, {-c, -w}, {-c, -c},
                                {-w, -c}, {-w, -l}, {w, -l}, {w, -c}, {c, -c},  {c, -w}};
    std::string text;
    for (const auto& corner : corners) {
        // Points are joined as "(x,y);(x,y)", with a separator only between them; std::to_string
        // writes six decimals, so centre (200, 200) with corner (120, −25) gives
        // "(320.000000,175.000000)".
        text += text.empty() ? "" : ";";
        text += "(" + std::to_string(cx + corner[0]) + "," + std::to_string(cy + corner[1]) + ")";
    }
    return text;
}

GGArray* roomWalkboxes()
{
    GGArray* elements = array();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            GGDictionary* element = dictionary();
            const std::string polygon = crossPolygon(200 + column * kSpacing, 200 + row * kSpacing);
            element->setObject("polygon", stringWithText(polygon.c_str()));
            elements->append(element);
        }
    }
    return elements;
}

GGRef<WalkBoxes> loadRoom(GGArray* elements)
{
    GGRef<WalkBoxes> walkboxes = GGRef<WalkBoxes>::adopt(WalkBoxes::make());
    (void)walkboxes->loadWalkboxes(stringWithText("Lattice"), elements, GGWalkboxSetting::Enabled);
    return walkboxes;
}

bool prepare(Inputs& inputs)
{
    ensurePoolStack();
    const GGPoolScope pool;
    inputs.elements = GGRef<GGArray>::retain(roomWalkboxes());
    inputs.walkboxes = loadRoom(inputs.elements.get());
    inputs.walkboxes->buildWalkGraphs();
    // The overlapping arms must fuse all 20 crosses into one area; if they don't, prepare reports
    // the count and fails.
    if (inputs.walkboxes->areas().size() != 1) {
        std::fprintf(stderr, "path: the lattice should make one area, not %zu\n",
                     inputs.walkboxes->areas().size());
        return false;
    }
    const JoinedWalkPolygon& area = *inputs.walkboxes->areas()[0];
    // The fixed seed gives the same queries on every run; the sampling box of 50..1200 by 50..1000
    // encloses the lattice's extent of 80..1120 by 80..920, and insidePoint redraws until a point
    // passes insideArea.
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> x(50, 200 + kColumns * kSpacing);
    std::uniform_real_distribution<float> y(50, 200 + kRows * kSpacing);
    const auto insidePoint = [&] {
        for (;;) {
            const GGPoint p{x(random), y(random)};
            if (area.insideArea(p))
                return p;
        }
    };
    int searched = 0;
    int found = 0;
    while (static_cast<int>(inputs.queries.size()) < kQueries) {
        const GGPoint from = insidePoint();
        const GGPoint to = insidePoint();
        inputs.queries.push_back({from, to});
        // found counts every path returned; searched counts only paths with more than two points,
        // which are those that needed corners between their ends.
        const GGLineObject* path = inputs.walkboxes->findPath(1, from, to);
        found += path ? 1 : 0;
        searched += path && path->points().size() > 2 ? 1 : 0;
    }
    std::printf(
        "room: %d walkboxes, 1 area with %zu holes, %zu graph nodes; %d queries, %d found, %d needed a "
        "search\n",
        kColumns * kRows, area.holes().size(), area.nodes().size(), kQueries, found, searched);
    // Every one of the 1000 pairs must have a path, because the timed loop replays exactly these
    // pairs.
    return found == kQueries;
}

void runQueries()
{
    // There is one pool scope per full pass, so whatever 1000 queries leave in the pool is dropped
    // each round rather than piling up.
    const GGPoolScope pool;
    for (const auto& [from, to] : g_inputs->queries)
        benchmark::DoNotOptimize(g_inputs->walkboxes->findPath(1, from, to));
}

// Each round builds and drops a fresh WalkBoxes from the same elements.
void mergeWalkboxes() { benchmark::DoNotOptimize(loadRoom(g_inputs->elements.get())); }

void buildGraphs() { g_inputs->walkboxes->buildWalkGraphs(); }

void unionOfWalkboxes(benchmark::State& state)
{
    for (auto _ : state)
        mergeWalkboxes();
}
BENCHMARK(unionOfWalkboxes)->Unit(benchmark::kMicrosecond);

void walkGraphBuild(benchmark::State& state)
{
    for (auto _ : state)
        buildGraphs();
}
BENCHMARK(walkGraphBuild)->Unit(benchmark::kMicrosecond);

void pathQuery(benchmark::State& state)
{
    for (auto _ : state)
        runQueries();
    // With kIsIterationInvariantRate and kInvert, the counter shows time per query: a 12 ms
    // iteration over 1000 queries reads as 12 us.
    state.counters["query"] = benchmark::Counter(kQueries, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(pathQuery)->Unit(benchmark::kMillisecond);

void printSummary()
{
    // best holds each step's best round in argument order: union, graph build, query pass.
    const auto best = bestOfInterleavedRounds(mergeWalkboxes, buildGraphs, runQueries);
    const double query = best[2] / kQueries;
    std::printf("summary: union %.1f us, graph build %.1f us, path query %.2f us (bar %.0f us: %s)\n",
                best[0] * 1e6, best[1] * 1e6, query * 1e6, kQueryBarSeconds * 1e6,
                query <= kQueryBarSeconds ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    installToolLogHooks();
    return runBenchmarksThenSummary(argc, argv, g_inputs, prepare, printSummary);
}
