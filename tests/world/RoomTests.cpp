// Rooms defined from small files written by each test (a sheet whose frames
// claim the sizes the case needs, and a room file): the checks and messages
// of the definition, camera limits, scaling zones, lights, sorted lists,
// triggers, and the order of the callbacks around entering and leaving.
#include "LogCapture.h"
#include "WorldTestSupport.h"
#include "render/SpriteSheetTestFiles.h"
#include "world/Room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Messages = std::vector<std::string>;

// One 8 x 8 PNG; each frame claims an untrimmed size of its own.
constexpr const char* kYardSheet = R"J({"frames": {
    "bg":    {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":1000,"h":480}},
    "odd":   {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":999,"h":480}},
    "wide":  {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":2050,"h":480}},
    "left":  {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":600,"h":400}},
    "right": {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":400,"h":400}},
    "sky":   {"frame": {"x":4,"y":4,"w":4,"h":4}, "sourceSize": {"w":1200,"h":480}}
}, "meta": {"version": "1.0"}})J";

class RoomTest : public RenderWorld {
  protected:
    // Each test starts with an 8 x 8 image and the yard sheet on disk and with no rooms or
    // entities, so ids and generated names begin afresh.
    void SetUp() override
    {
        RenderWorld::SetUp();
        putPNG("yard.png", 8, 8);
        putFile("yard.json", kYardSheet);
        resetRooms();
        resetEntities();
    }
    void TearDown() override
    {
        // The script recorders live on the test bodies' stacks, so the world's pointers to them
        // are cleared before the rooms and entities are reset.
        setWorldScripts(nullptr);
        setWorldServices(nullptr);
        resetRooms();
        resetEntities();
        RenderWorld::TearDown();
    }
    // Rooms are read from NAME.derov; define passes only the name.
    void putRoom(const char* name, const std::string& body) { putFile(std::string(name) + ".derov", body); }
    // A valid room file with EXTRA keys added.
    static std::string roomFile(const std::string& extra = "", const char* background = "\"bg\"")
    {
        // The default bounds match the 1000 x 480 size that the bg frame claims, and EXTRA must
        // begin with a comma because it is spliced in before the closing brace.
        return std::string("{\"sheet\": \"yard\", \"background\": ") + background +
               ", \"room_scale\": 1, \"room_bounds\": \"((0,0),(1000,480))\"" + extra + "}";
    }
    Room* define(const char* name) { return Room::defineRoom(stringWithText(name)); }
};

struct DefinitionFailure {
    const char* label;
    const char* body; // null: no file
    const char* message;
};

class DefineRoomFailure : public RoomTest, public testing::WithParamInterface<DefinitionFailure> {};

TEST_P(DefineRoomFailure, LogsTheMessageAndDefinesNothing)
{
    const DefinitionFailure& c = GetParam();
    // A null body leaves no file, so the NoFile case reaches the reader's own failure.
    if (c.body)
        putRoom("Hall", c.body);
    LogCapture log;
    EXPECT_EQ(define("Hall"), nullptr);
    // The file reader may report first; the room's own message comes last.
    ASSERT_FALSE(log.errors().empty());
    EXPECT_EQ(log.errors().back(), c.message);
    // A failed definition must leave no partly built room registered under the name.
    EXPECT_TRUE(definedRooms().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefineRoomFailure,
    testing::Values(
        DefinitionFailure{"NoFile", nullptr, "Error in 'Hall.derov': File not found."},
        DefinitionFailure{"NoSheet",
                          R"J({"background": "bg", "room_scale": 1, "room_bounds": "((0,0),(1,1))"})J",
                          "Error in 'Hall.derov': Key 'sheet' not found."},
        DefinitionFailure{"NoBackground",
                          R"J({"sheet": "yard", "room_scale": 1, "room_bounds": "((0,0),(1,1))"})J",
                          "Error in 'Hall.derov': 'background' not found."},
        DefinitionFailure{
            "EmptyBackground",
            R"J({"sheet": "yard", "background": "", "room_scale": 1, "room_bounds": "((0,0),(1,1))"})J",
            "Error in 'Hall.derov': 'background' not found."},
        DefinitionFailure{
            "EmptyBackgroundArray",
            R"J({"sheet": "yard", "background": [], "room_scale": 1, "room_bounds": "((0,0),(1,1))"})J",
            "Error in 'Hall.derov': 'background' not found."},
        DefinitionFailure{
            "ZeroScale",
            R"J({"sheet": "yard", "background": "bg", "room_scale": 0, "room_bounds": "((0,0),(1,1))"})J",
            "Error in 'Hall.derov': 'room_scale' not found."},
        DefinitionFailure{"NoBounds", R"J({"sheet": "yard", "background": "bg", "room_scale": 1})J",
                          "Error in 'Hall.derov': 'room_bounds' not found."},
        DefinitionFailure{
            "ZeroBounds",
            R"J({"sheet": "yard", "background": "bg", "room_scale": 1, "room_bounds": "((0,0),(0,0))"})J",
            "Error in 'Hall.derov': 'room_bounds' not found."}),
    [](const testing::TestParamInfo<DefinitionFailure>& info) { return std::string(info.param.label); });

TEST_F(RoomTest, ASecondRoomOfTheSameNameIsRefusedAndVoidReadsNoFile)
{
    putRoom("Hall", roomFile());
    LogCapture log;
    Room* hall = define("Hall");
    ASSERT_NE(hall, nullptr);
    // The second definition fails on the name alone, before anything else is reported, so the log
    // holds just one error.
    EXPECT_EQ(define("Hall"), nullptr);
    EXPECT_EQ(log.errors(), Messages{"Room 'Hall' already exists."});
    // Void is defined without reading a file: it succeeds with nothing on disk, takes the next
    // room id, and keeps a zero height.
    Room* empty = define("Void");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->id, hall->id + 1);
    EXPECT_EQ(empty->roomSize.y, 0);
    EXPECT_EQ(definedRooms().size(), 2u);
}

struct BackgroundCase {
    const char* label;
    const char* background;
    float width;
    Messages errors;
    Messages warnings;
};

class RoomBackground : public RoomTest, public testing::WithParamInterface<BackgroundCase> {};

TEST_P(RoomBackground, SizeAndMessages)
{
    const BackgroundCase& c = GetParam();
    putRoom("Hall", roomFile("", c.background));
    LogCapture log;
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    // The width is the sum of the frames' claimed widths, not the 4-pixel frames cut from the
    // sheet; for SecondOdd, 600 + 999 = 1599.
    EXPECT_EQ(room->roomSize.x, c.width);
    EXPECT_EQ(log.errors(), c.errors);
    EXPECT_EQ(log.warnings(), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomBackground,
    testing::Values(
        BackgroundCase{"One", "\"bg\"", 1000, {}, {}},
        BackgroundCase{
            "Odd", "\"odd\"", 999, {"Error in'Hall': Background image odd can't be an odd size"}, {}},
        BackgroundCase{"Wide", "\"wide\"", 2050, {}, {"Room Hall background > 2048"}},
        BackgroundCase{"Two", "[\"left\", \"right\"]", 1000, {}, {}},
        BackgroundCase{"SecondOdd",
                       "[\"left\", \"odd\"]",
                       1599,
                       {"Error in'Hall': Background images odd can't be an odd size"},
                       {}},
        BackgroundCase{"Missing",
                       "\"nothing\"",
                       0,
                       {"Image nothing does not exist in SpriteSheet yard.png.",
                        "Error in 'Hall': Can't find background for 'yard'"},
                       {}}),
    [](const testing::TestParamInfo<BackgroundCase>& info) { return std::string(info.param.label); });

struct CameraCase {
    GGRect bounds;
    GGPoint screen;
    float scale;
    CameraLimits expected;
};

class RoomCamera : public testing::TestWithParam<CameraCase> {};

TEST_P(RoomCamera, LimitsTruncateAndOrder)
{
    const CameraCase& c = GetParam();
    // cameraLimits is a free function of bounds, screen size and scale, so this fixture needs no
    // files or world state. In the first case the half screen is 160 by 100, giving an x range of
    // 160 to 1000 - 160 = 840; y collapses to 100 because the room is exactly one screen high.
    const CameraLimits got = cameraLimits(c.bounds, c.screen, c.scale);
    EXPECT_EQ(got.minX, c.expected.minX);
    EXPECT_EQ(got.maxX, c.expected.maxX);
    EXPECT_EQ(got.minY, c.expected.minY);
    EXPECT_EQ(got.maxY, c.expected.maxY);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoomCamera,
                         testing::Values(
                             // Wider than the screen: half a screen in from each side.
                             CameraCase{{0, 0, 1000, 200}, {320, 200}, 1, {160, 100, 840, 100}},
                             // Narrower: both limits at the middle.
                             CameraCase{{0, 0, 300, 200}, {320, 200}, 1, {150, 100, 150, 100}},
                             // Scale 2 halves the screen in room units; 333 / 2 = 166.5 truncates.
                             CameraCase{{0, 0, 1000, 200}, {333.9f, 200}, 2, {83, 50, 916, 150}},
                             // Limits closer than 3 collapse onto the larger.
                             CameraCase{{0, 0, 322, 200}, {320, 200}, 1, {162, 100, 162, 100}},
                             // Bounds given right to left: the limits come out swapped into order.
                             CameraCase{{1000, 480, 0, 0}, {320, 200}, 1, {-160, -100, 1160, 580}}));

struct ScalingCase {
    const char* label;
    const char* scaling;
    std::vector<std::pair<float, float>> samples; // y, scale
    Messages warnings;
    size_t zones;
};

class RoomScaling : public RoomTest, public testing::WithParamInterface<ScalingCase> {};

TEST_P(RoomScaling, TableAndWarnings)
{
    const ScalingCase& c = GetParam();
    // Each case adds a scaling key holding a single table of "scale@y" entries, which yields at
    // most one zone.
    putRoom("Hall", roomFile(std::string(", \"scaling\": ") + c.scaling));
    LogCapture log;
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->scalingZones.size(), c.zones);
    EXPECT_EQ(log.warnings(), c.warnings);
    // Samples are taken at x 10, well inside the room, so only the table's y lookup varies.
    for (const auto& [y, scale] : c.samples) {
        const float got = room->scaleAt({10, y});
        EXPECT_TRUE(std::isfinite(got)) << "y " << y;
        EXPECT_NEAR(got, scale, 1e-4) << "y " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomScaling,
    testing::Values(
        ScalingCase{"TwoEntries",
                    R"J(["1@0", "0.5@300"])J",
                    {{0, 1}, {150, 0.75f}, {300, 0.5f}, {479, 0.5f}, {480, 0.5f}, {9999, 0.5f}, {-5, 1}},
                    {},
                    1},
        ScalingCase{"OneEntry", R"J(["0.5@100"])J", {{0, 1}, {50, 0.75f}, {100, 0.5f}, {400, 0.5f}}, {}, 1},
        ScalingCase{"EqualYAtZero", R"J(["1@0", "0.5@0"])J", {{0, 0.5f}, {200, 0.5f}}, {}, 1},
        // Equal y above 0 used to divide 0 by 0 and store NaN.
        ScalingCase{
            "EqualYAbove", R"J(["1@100", "0.5@100"])J", {{0, 1}, {99, 1}, {100, 0.5f}, {300, 0.5f}}, {}, 1},
        // A bound far above the room stops at the room's height.
        ScalingCase{"HugeBound", R"J(["0.5@1e30"])J", {{0, 1}, {479, 1}}, {}, 1},
        ScalingCase{"Downwards",
                    R"J(["1@100", "0.5@50"])J",
                    {{200, 1}},
                    {"Warning in 'Hall.derov': Sort array must go from bottom to top."},
                    0},
        ScalingCase{"Invalid",
                    R"J(["0@0"])J",
                    {{200, 1}},
                    {"Warning in 'Hall.derov': Actor scale value '0@0' is invalid."},
                    0},
        ScalingCase{"NotText",
                    R"J(["1@0", 5])J",
                    {{200, 1}},
                    {"Warning in 'Hall.derov': Actor scale value '' is invalid."},
                    0}),
    [](const testing::TestParamInfo<ScalingCase>& info) { return std::string(info.param.label); });

TEST_F(RoomScaling, AnEleventhZoneIsDropped)
{
    // Eleven zone objects are built, each with one entry; the first ten are kept and one warning
    // is logged, not one per extra zone.
    std::string zones = "[";
    for (int i = 0; i < 11; ++i)
        zones += std::string(i ? "," : "") + "{\"scaling\": [\"0.5@100\"]}";
    zones += "]";
    putRoom("Hall", roomFile(", \"scaling\": " + zones));
    LogCapture log;
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->scalingZones.size(), 10u);
    EXPECT_EQ(log.warnings(), Messages{"Warning in 'Hall.derov': Too many scaling zones."});
}

TEST_F(RoomScaling, ATriggerZoneTakesItsRectangleFromTheFilesObjects)
{
    // The porch trigger stands at x 100 with a hotspot 50 wide, so its zone covers x 100 to 150
    // over the full height.
    putRoom("Hall", roomFile(R"J(, "objects": [{"name": "porch", "trigger": true, "pos": "(100,0)",
                                               "hotspot": "((0,0),(50,480))"}],
                                  "scaling": [{"scaling": ["1@0"]}, {"trigger": "porch", "scaling": ["0.5@0"]},
                                              {"trigger": "nowhere", "scaling": ["0.25@0"]}])J"));
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    // The unknown trigger ends the reading: two zones.
    ASSERT_EQ(room->scalingZones.size(), 2u);
    // Traced: x 120 lies inside the porch zone and reads 0.5; x 151 lies outside it and falls back
    // to the first zone's 1.
    EXPECT_EQ(room->scaleAt({120, 10}), 0.5f);
    EXPECT_EQ(room->scaleAt({151, 10}), 1.0f);
}

TEST_F(RoomScaling, ARoomWithoutBackgroundReadsInsideItsTable)
{
    Room* room = define("Void");
    ASSERT_NE(room, nullptr);
    // Void has zero height, yet the table is still built and read: y 50 and y -50 both give the
    // single entry's 0.5.
    room->buildScalingZones(arrayOf({"0.5@0"}));
    ASSERT_EQ(room->scalingZones.size(), 1u);
    EXPECT_EQ(room->scaleAt({0, 50}), 0.5f);
    EXPECT_EQ(room->scaleAt({0, -50}), 0.5f);
}

TEST_F(RoomTest, LightsAreReadAndOutOfRangeIdsRefused)
{
    // The lights array mixes a full light, two out-of-range ids and a bare number; only the ids
    // are warned about, and the number entry passes silently.
    putRoom("Hall", roomFile(R"J(, "ambient_light": "{0.5,0.5,0.5,1}",
        "lights": [{"id": 2, "pos": "(100,100)", "color1": "#ff0000", "color2": "#00ff00", "oradius": 100,
                    "iradius": 50, "rate": 0.5},
                   {"id": -1, "pos": "(1,1)"}, {"id": 16}, 7])J"));
    LogCapture log;
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(log.warnings(), (Messages{"Warning in 'Hall.derov': Light id -1 is out of range (0 to 15).",
                                        "Warning in 'Hall.derov': Light id 16 is out of range (0 to 15)."}));
    // Only id 2 ends up enabled; the refused entries enable nothing.
    int enabled = 0;
    for (const RoomLight& light : room->lights)
        enabled += light.enabled;
    EXPECT_EQ(enabled, 1);
    const RoomLight& light = room->lights[2];
    // The current colour starts as color1, the red, not color2.
    EXPECT_EQ(light.current.r, 1);
    EXPECT_EQ(light.current.g, 0);
    EXPECT_EQ(light.rate, 0.5f);
}

struct LitCase {
    const char* label;
    GGPoint at;
    GGColor expected;
};

class RoomLit : public testing::TestWithParam<LitCase> {};

TEST_P(RoomLit, MixesEachLightOverWhatCameBefore)
{
    // This fixture builds its room directly, so it clears rooms itself before and after, outside
    // RoomTest's setup.
    resetRooms();
    Room* room = Room::defineRoom(stringWithText("Void"));
    ASSERT_NE(room, nullptr);
    // The ambient light is blue with alpha 0.5, and every result keeps that alpha whatever the
    // lights add.
    room->ambientLight = {0, 0, 1, 0.5f};
    RoomLight& light = room->lights[0];
    light.enabled = true;
    light.position = {0, 0};
    light.current = {1, 0, 0, 1};
    light.innerRadius = 50;
    light.outerRadius = 100;
    RoomLight& clipped = room->lights[1];
    clipped.enabled = true;
    clipped.position = {0, 0};
    clipped.current = {0, 1, 0, 1};
    // With equal inner and outer radii the second light has no falloff band, and its clipping
    // rectangle limits it to within 10 of the origin.
    clipped.innerRadius = 100;
    clipped.outerRadius = 100;
    clipped.clipping = {-10, -10, 10, 10};
    const GGColor got = room->litColor(GetParam().at);
    const GGColor& want = GetParam().expected;
    EXPECT_NEAR(got.r, want.r, 1e-5);
    EXPECT_NEAR(got.g, want.g, 1e-5);
    EXPECT_NEAR(got.b, want.b, 1e-5);
    EXPECT_EQ(got.a, 0.5f);
    resetRooms();
}

INSTANTIATE_TEST_SUITE_P(Cases, RoomLit,
                         testing::Values(LitCase{"Outside", {150, 0}, {0, 0, 1, 0.5f}},
                                         LitCase{"Halfway", {75, 0}, {0.5f, 0, 0.5f, 0.5f}},
                                         LitCase{"Inner", {30, 40}, {1, 0, 0, 0.5f}},
                                         LitCase{"InsideTheClip", {5, 5}, {0, 1, 0, 0.5f}}),
                         [](const testing::TestParamInfo<LitCase>& info) {
                             return std::string(info.param.label);
                         });

struct SortCase {
    const char* label;
    std::vector<int32_t> keys;  // in insertion order
    std::vector<int32_t> order; // indices into keys, drawn order
};

class SortedInsertion : public RoomTest, public testing::WithParamInterface<SortCase> {};

TEST_P(SortedInsertion, LargerKeysFirstEqualKeysInArrivalOrder)
{
    EntityList list;
    std::vector<Entity*> made;
    for (int32_t key : GetParam().keys) {
        Entity* e = makeObject("thing");
        e->sortKey = key;
        made.push_back(e);
        // Each entity is inserted as made, so a tie can only be broken by arrival order.
        sortedInsert(list, e);
    }
    ASSERT_EQ(list.size(), GetParam().order.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].get(), made[static_cast<size_t>(GetParam().order[i])]) << "place " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, SortedInsertion,
                         testing::Values(SortCase{"Descending", {300, 200, 100}, {0, 1, 2}},
                                         SortCase{"Ascending", {100, 200, 300}, {2, 1, 0}},
                                         SortCase{"EqualKeys", {50, 50, 50}, {0, 1, 2}},
                                         SortCase{"Mixed", {50, 80, 50, 10}, {1, 0, 2, 3}}),
                         [](const testing::TestParamInfo<SortCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(RoomTest, ReinsertingAnEntityMovesIt)
{
    EntityList list;
    Entity* a = makeObject("a");
    Entity* b = makeObject("b");
    a->sortKey = 10;
    b->sortKey = 20;
    sortedInsert(list, a);
    sortedInsert(list, b);
    a->sortKey = 30;
    // Inserting an entity that is already listed moves it to its new key's place and leaves no
    // second entry.
    sortedInsert(list, a);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get(), a);
}

TEST_F(RoomTest, LayerAttachmentAndIllegalLayers)
{
    Room* room = define("Void");
    Entity* e = makeObject("lamp");
    LogCapture log;
    // Traced: layer 3 lands in layerObjects[8], so slots are offset by 5.
    room->attachToLayer(e, 3);
    EXPECT_EQ(room->layerObjects[8].size(), 1u);
    // Layer 0 takes the entity out of its layer slot and into the drawn list.
    room->attachToLayer(e, 0);
    EXPECT_TRUE(room->layerObjects[8].empty());
    EXPECT_EQ(room->drawn.size(), 1u);
    // Layer 7 takes it off the drawn list and still records 7 on the entity.
    room->attachToLayer(e, 7);
    EXPECT_TRUE(room->drawn.empty());
    EXPECT_EQ(e->layer, 7);
    room->attachToLayer(e, kDetachedLayer);
    // Across all four calls exactly one error is logged, and it names layer 7.
    EXPECT_EQ(log.errors(), Messages{"Attaching object to illegal parallax layer 7"});
}

TEST_F(RoomTest, AddingAndRemovingNonActorsIsReported)
{
    Room* first = define("Void");
    putRoom("Hall", roomFile());
    Room* second = define("Hall");
    Entity* object = makeObject("crate");
    Entity* actor = Entity::createActorEntity(stringWithText("Ada"), nullptr);
    LogCapture log;
    // An actor belongs to one room at a time: adding it to the second room takes it out of the
    // first, without any warning.
    first->addActor(actor);
    second->addActor(actor);
    EXPECT_TRUE(first->actors.empty());
    EXPECT_EQ(second->actors.size(), 1u);
    EXPECT_TRUE(log.warnings().empty());
    // An object is reported both when added to a room and when removed from one.
    second->addActor(object);
    second->removeActor(object);
    EXPECT_EQ(log.warnings(),
              (Messages{"Adding non-actor crate to a room.", "Removing non-actor crate from a room."}));
}

TEST_F(RoomTest, TriggerSlotsAddEnableRemove)
{
    Room* room = define("Void");
    Entity* trigger = makeObject("mat");
    trigger->position = {100, 100};
    trigger->hotspot = {10, 10, -10, -10}; // corners in either order
    // The returned id is the entity's own id, and a new slot starts in state 6.
    const int32_t id = room->addTrigger(trigger, Mossy::Held());
    EXPECT_EQ(id, trigger->id);
    EXPECT_EQ(room->triggers[0].state, 6);
    // Traced: the hotspot's corners are sorted, so the trigger covers 90 to 110 on each axis,
    // edges included; x 111 is outside.
    EXPECT_TRUE(room->insideTrigger(0, {110, 90}, false));
    EXPECT_FALSE(room->insideTrigger(0, {111, 90}, false));
    // With insideCall set, the check succeeds only when the final argument is true.
    room->triggers[0].insideCall = true;
    EXPECT_FALSE(room->insideTrigger(0, {100, 100}, false));
    EXPECT_TRUE(room->insideTrigger(0, {100, 100}, true));
    room->triggers[0].insideCall = false;
    // State 0 disables the slot and state 1 brings it back to 6, while other values such as 4 are
    // stored as given.
    room->enableTrigger(id, 0);
    EXPECT_FALSE(room->insideTrigger(0, {100, 100}, false));
    room->enableTrigger(id, 1);
    EXPECT_EQ(room->triggers[0].state, 6);
    room->enableTrigger(id, 4);
    EXPECT_EQ(room->triggers[0].state, 4);
    // Removing returns 0 once; a second removal or an unknown id gives -107.
    EXPECT_EQ(room->removeTrigger(id), 0);
    EXPECT_EQ(room->removeTrigger(id), -107);
    EXPECT_EQ(room->removeTrigger(12345), -107);
    // After the removal every one of the kTriggerSlots slots is free again, and one add beyond
    // them returns 0.
    for (int i = 0; i < kTriggerSlots; ++i)
        EXPECT_EQ(room->addTrigger(trigger, Mossy::Held()), trigger->id);
    EXPECT_EQ(room->addTrigger(trigger, Mossy::Held()), 0);
}

TEST_F(RoomTest, TriggerCheckCallsOnEnteringAndLeaving)
{
    RecordingScripts scripts;
    setWorldScripts(&scripts);
    Room* room = define("Void");
    Entity* mat = makeObject("mat");
    mat->table = keyedTable("mat");
    mat->hotspot = {0, 0, 10, 10};
    Entity* actor = Entity::createActorEntity(stringWithText("Ada"), nullptr);
    actor->table = keyedTable("Ada");
    room->addActor(actor);
    room->addTrigger(mat, Mossy::Held());
    // Moving into the mat calls the callback with 2, moving inside it calls nothing, and moving
    // out calls it with 4 and clears the actor's inside mark.
    actor->setPositionEntity({5, 5});
    actor->setPositionEntity({6, 6});
    actor->setPositionEntity({50, 50});
    EXPECT_EQ(scripts.calls, (Messages{"_triggerCallback mat Ada 2", "_triggerCallback mat Ada 4"}));
    EXPECT_EQ(actor->triggerInside, 0u);
}

TEST_F(RoomTest, EnterAndExitCallTheScriptsInOrder)
{
    // Five objects: door with script code, a plain rock, a spot, a trigger and a disabled entry,
    // which is never created, so four remain.
    putRoom("Hall", roomFile(R"J(, "objects": [
        {"name": "door", "pos": "(10,10)", "hotspot": "((0,0),(10,10))"},
        {"name": "rock", "pos": "(20,20)"},
        {"name": "mark", "spot": true, "usepos": "(3,4)", "usedir": "LEFT"},
        {"name": "mat", "trigger": true, "pos": "(0,0)", "hotspot": "((0,0),(100,100))"},
        {"name": "gone", "disable": true}])J"));
    RecordingScripts scripts;
    setWorldScripts(&scripts);
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    // The room's script table holds code for the door and a plain value
    // under the rock's name.
    room->table = keyedTable("Hall");
    // door gets a table and rock a plain integer, so door gets an _initObject call while rock is
    // warned about and made a prop.
    newTableMember(room->table, "door");
    setTableInt(room->table, "rock", 7);
    LogCapture log;
    room->createObjects();
    EXPECT_EQ(room->objects.size(), 4u);
    EXPECT_EQ(log.warnings(), Messages{"Code for rock is not a table."});
    // The spot and the trigger get tables of their own in the room's table.
    Mossy::Held mark;
    ASSERT_EQ(tableMember(room->table, "mark", &mark), WorldMember::Table);
    EXPECT_EQ(tableText(mark, "_key"), "mark");
    EXPECT_EQ(tableMember(room->table, "mat", nullptr), WorldMember::Table);
    Entity* actor = Entity::createActorEntity(stringWithText("Ada"), nullptr);
    actor->table = keyedTable("Ada");
    actor->position = {50, 50};
    room->addActor(actor);
    // A run-time object with no sheet or image, added by hand, stands for objects that must leave
    // with the room.
    Entity* temporary = Entity::createObjectEntity(nullptr, nullptr);
    room->objects.push_back(GGRef<Entity>::retain(temporary));
    const std::string temporaryName = temporary->name->text();
    newTableMember(room->table, temporaryName);
    // The room is made current before entering, and the entry runs in three numbered stages around
    // the object and actor calls.
    setCurrentRoom(room);
    // Exit stops local threads first, then runs in two stages, telling each object with a table
    // and each actor with a table in between.
    room->enterRoom();
    room->exitRoom();
    EXPECT_EQ(scripts.calls, (Messages{
                                 "_initObject door",
                                 "_enterRoom Hall 1",
                                 "_enterObject door",
                                 "_enterObject mark",
                                 "_enterObject mat",
                                 "_enterRoom Hall 2",
                                 "_enterActor Ada",
                                 "_enterRoom Hall 3",
                                 "stopLocalThreads",
                                 "_exitRoom Hall 1",
                                 "_exitObject door",
                                 "_exitObject mark",
                                 "_exitObject mat",
                                 // Actors with a table are told too.
                                 "_exitObject Ada",
                                 "_exitRoom Hall 2",
                             }));
    // The temporary object left with the room, and its table with it.
    EXPECT_EQ(tableMember(room->table, temporaryName, nullptr), WorldMember::Missing);
    // The temporary object is gone again, leaving the four read from the file.
    EXPECT_EQ(room->objects.size(), 4u);
    EXPECT_TRUE(room->drawn.empty());
    // The rock has no code: a prop, not touchable.
    Entity* rock = nullptr;
    for (const GGRef<Entity>& o : room->objects)
        if (o->name->isEqualToText("rock"))
            rock = o.get();
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->type, kEntityProp);
    EXPECT_FALSE(rock->touchable);
}

TEST_F(RoomTest, ObjectCostumesExistOnlyWhileTheRoomIsEntered)
{
    putRoom("Hall", roomFile(R"J(, "objects": [
        {"name": "poster", "image": "sky", "pos": "(10,10)"},
        {"name": "lamp", "animations": [{"name": "default", "frames": ["nothing"]}]}])J"));
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    // Objects exist after createObjects, but their images are not loaded yet.
    room->createObjects();
    ASSERT_EQ(room->objects.size(), 2u);
    Entity* poster =
        room->objects[0]->name->isEqualToText("poster") ? room->objects[0].get() : room->objects[1].get();
    EXPECT_FALSE(poster->costume);
    LogCapture log;
    room->enterRoom();
    ASSERT_TRUE(poster->costume);
    // The poster's costume reports the 1200 width the sky frame claims.
    EXPECT_EQ(poster->costume->sourceSize().x, 1200);
    ASSERT_FALSE(log.warnings().empty());
    // The lamp's missing frame is only warned about; entering still completes.
    EXPECT_EQ(log.warnings().back(), "Problem loading animation in 'lamp'");
    // Slot 5, layer 0 in the offset of 5, holds the 1000-wide background once the room is entered.
    EXPECT_EQ(room->layerImages[5]->sourceSize().x, 1000);
    room->exitRoom();
    // Exiting releases both the object costumes and the background image.
    EXPECT_FALSE(poster->costume);
    EXPECT_FALSE(room->layerImages[5]);
}

TEST_F(RoomTest, LayersAreBuiltOnEnteringWithTheirMessages)
{
    // Layers are built only on entering: zsort 2 is written twice, -1 joins two frames, 3 is too
    // wide, 4 names a missing frame, and 9 is not checked.
    putRoom("Hall", roomFile(R"J(, "layers": [
        {"name": "sky", "zsort": 2, "parallax": 0.5},
        {"name": "sky", "zsort": 2, "parallax": "(0.25,0.75)"},
        {"name": ["left", "right"], "zsort": -1},
        {"name": "wide", "zsort": 3},
        {"name": "gone", "zsort": 4},
        {"name": "sky", "zsort": 9}])J"));
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    LogCapture log;
    room->enterRoom();
    // The second zsort 2 layer replaces the first one in slot 7, parallax included, and the
    // overlap is warned about.
    ASSERT_TRUE(room->layerImages[7]);
    EXPECT_EQ(room->layerParallax[7], (GGPoint{0.25f, 0.75f}));
    ASSERT_TRUE(room->layerImages[4]);
    // A layer with no parallax key reads (0, 1).
    EXPECT_EQ(room->layerParallax[4], (GGPoint{0, 1}));
    EXPECT_EQ(room->layerImages[4]->getPosition(), (GGPoint{-200, 0}));
    // The 2050-wide layer is kept in slot 8 with a warning; the missing frame leaves slot 9 empty,
    // with an error.
    EXPECT_TRUE(room->layerImages[8]);
    EXPECT_FALSE(room->layerImages[9]);
    EXPECT_EQ(log.warnings(),
              (Messages{"Parallax layer zsort (2) overlap in 'Hall'", "Room Hall layer 8 > 2048"}));
    ASSERT_FALSE(log.errors().empty());
    EXPECT_EQ(log.errors().back(), "Error in 'Hall': parallax image 'gone' not found.");
    room->exitRoom();
}

TEST_F(RoomTest, RunTimeObjectsAndActorsWithoutTheirFiles)
{
    // A run-time object made from a sheet and an image is temporary, untouchable and named after
    // the image plus its id, and it can be looked up by that id.
    Entity* poster = Entity::createObjectEntity(stringWithText("yard"), stringWithText("sky"));
    ASSERT_NE(poster, nullptr);
    EXPECT_TRUE(poster->temporary);
    EXPECT_FALSE(poster->touchable);
    EXPECT_EQ(poster->type, kEntityObject);
    EXPECT_EQ(std::string(poster->name->text()), "sky-" + std::to_string(poster->id));
    ASSERT_TRUE(poster->costume);
    EXPECT_EQ(entityWithId(poster->id), poster);
    LogCapture log;
    const int32_t next = poster->id + 1;
    // A missing image or actor file gives null and registers nothing.
    EXPECT_EQ(Entity::createObjectEntity(stringWithText("yard"), stringWithText("nothing")), nullptr);
    EXPECT_EQ(Entity::createActorEntity(stringWithText("Ghost"), stringWithText("ghost")), nullptr);
    EXPECT_EQ(entitiesById().size(), 1u);
    // A failed object gives its id back.
    EXPECT_EQ(nextWorldId(), next);
}

TEST_F(RoomTest, PlacingAnActorClampsItOntoTheWalkboxes)
{
    // The single walkbox covers x 0 to 100 and y 0 to 50.
    putRoom("Hall", roomFile(R"J(, "walkboxes": [{"polygon": "(0,0);(100,0);(100,50);(0,50)"}])J"));
    Room* room = define("Hall");
    ASSERT_NE(room, nullptr);
    room->enterRoom();
    Entity* actor = Entity::createActorEntity(stringWithText("Ada"), nullptr);
    room->addActor(actor);
    actor->faceDirection(kDirRight, FaceMode::AtOnce);
    // Traced: (50.9, 80.7) lies above the box, so x becomes 50 and y is clamped to about 50.
    // kDirOpposite turns a right-facing actor left, and the sort key is the truncated y.
    actor->placeAt({50.9f, 80.7f}, kDirOpposite);
    EXPECT_EQ(actor->position.x, 50);
    EXPECT_LE(actor->position.y, 50.5f);
    EXPECT_GE(actor->position.y, 49.5f);
    EXPECT_EQ(actor->facing, kDirLeft);
    EXPECT_EQ(actor->sortKey, static_cast<int32_t>(actor->position.y));
    // With walkboxSet 0 there is no clamping, and direction 0 keeps the current facing.
    actor->walkboxSet = 0;
    actor->placeAt({50.9f, 80.7f}, 0);
    EXPECT_EQ(actor->position, (GGPoint{50.9f, 80.7f}));
    EXPECT_EQ(actor->facing, kDirLeft);
}

TEST_F(RoomTest, HitTestsFindTheFrontmostActorAndTheBackmostObject)
{
    Room* room = define("Void");
    Entity* back = Entity::createActorEntity(stringWithText("Back"), nullptr);
    Entity* front = Entity::createActorEntity(stringWithText("Front"), nullptr);
    room->addActor(back);
    room->addActor(front);
    back->setPositionEntity({0, 20});
    front->setPositionEntity({0, 10});
    // Reinserting moves each actor by its new sort key without duplicating it.
    sortedInsert(room->actors, back);
    sortedInsert(room->actors, front);
    // Front, at y 10, wins the shared point; excluding it finds back, and a point beside both
    // finds no one.
    EXPECT_EQ(room->actorAt({0, 30}, nullptr), front);
    EXPECT_EQ(room->actorAt({0, 30}, front), back);
    EXPECT_EQ(room->actorAt({100, 30}, nullptr), nullptr);

    Entity* box = makeObject("box");
    box->hotspot = {0, 0, 10, 10};
    box->touchable = true;
    box->sortKey = 5;
    Entity* shelf = makeObject("shelf");
    shelf->hotspot = {0, 0, 10, 10};
    shelf->touchable = true;
    shelf->sortKey = 50;
    sortedInsert(room->objects, box);
    sortedInsert(room->objects, shelf);
    // Objects are searched in list order, so the higher-keyed shelf, inserted first, is found
    // before box, and a hidden object is skipped.
    EXPECT_EQ(room->objectAt({5, 5}, {0, 0}), shelf);
    shelf->hidden = true;
    EXPECT_EQ(room->objectAt({5, 5}, {0, 0}), box);

    // The touch targets are the middles of what the hit tests could find:
    // not the excluded actor, not the hidden shelf, and every one of them
    // is found again by the hit test at that point.
    std::vector<GGPoint> targets;
    room->touchTargets({0, 0}, front, targets);
    const GGRect backArea = back->hotspotInRoom();
    const std::vector<GGPoint> expected = {{(backArea.x0 + backArea.x1) / 2, (backArea.y0 + backArea.y1) / 2},
                                           {5, 5}};
    EXPECT_EQ(targets, expected);
    EXPECT_EQ(room->actorAt(targets[0], front), back);
    EXPECT_EQ(room->objectAt(targets[1], {0, 0}), box);
    // An untouchable object yields no target, so only the two actors remain when no actor is
    // excluded.
    box->touchable = false;
    targets.clear();
    room->touchTargets({0, 0}, nullptr, targets);
    EXPECT_EQ(targets.size(), 2u) << "two actors, no object";
}

} // namespace
