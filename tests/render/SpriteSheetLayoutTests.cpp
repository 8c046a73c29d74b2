// Sheet descriptions without textures: which layout a meta object selects,
// where each layout reads a frame's rectangles and offsets, and the messages
// for descriptions that cannot be used.
#include "LogCapture.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "core/GGString.h"
#include "render/GGSpriteSheetFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

GGObject* parseText(std::string_view text)
{
    return GGJson::parse(stringWithBytes(text.data(), static_cast<int32_t>(text.size())), nullptr);
}

// Reads a sheet description named "Props"; the expected messages below show that name reported as
// "Props.json". Messages are logged unless a case passes Quiet.
std::optional<GGSheetDescription> describe(std::string_view json,
                                           GGSheetMessages messages = GGSheetMessages::Logged)
{
    return readSheetDescription(parseText(json), stringWithText("Props"), messages);
}

// One meta object and the layout number sheetLayoutFor should pick for it; name becomes the test's
// suffix.
struct LayoutCase {
    const char* name;
    const char* meta;
    int32_t layout;
};

class SheetLayoutChoice : public testing::TestWithParam<LayoutCase> {};

TEST_P(SheetLayoutChoice, FollowsFormatVersionAndApp)
{
    // The meta text must parse to a dictionary; otherwise the case stops here instead of passing
    // null to sheetLayoutFor.
    GGDictionary* meta = asDictionary(parseText(GetParam().meta));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(sheetLayoutFor(meta), GetParam().layout);
}

// Exporters write "format" as a pixel format text ("RGBA8888"); it reads as
// integer 0 and leaves the choice to "version" and "app".
INSTANTIATE_TEST_SUITE_P(
    Meta, SheetLayoutChoice,
    testing::Values(
        LayoutCase{"ExplicitFormat", R"j({"format": 3, "version": "1.0"})j", 3},
        LayoutCase{"FormatAsText", R"j({"format": "2"})j", 2},
        LayoutCase{"VersionOne", R"j({"format": "RGBA8888", "version": "1.0"})j", 4},
        LayoutCase{"VersionOneAsNumber", R"j({"version": 1})j", 4},
        LayoutCase{"AsepriteOverHttp", R"j({"app": "http://www.aseprite.org/", "version": "1.2.29-x64"})j",
                   5},
        LayoutCase{"AsepriteOverHttps", R"j({"app": "https://www.aseprite.org/", "version": "1.3.2-x64"})j",
                   5},
        LayoutCase{"VersionOneWinsOverAseprite",
                   R"j({"app": "https://www.aseprite.org/", "version": "1.0"})j", 4},
        LayoutCase{"OtherApp", R"j({"app": "https://www.codeandweb.com/texturepacker", "version": "1.1"})j",
                   0},
        LayoutCase{"AsepriteWithoutSlash", R"j({"app": "https://www.aseprite.org", "version": "1.2"})j", 0},
        LayoutCase{"NoVersionNoApp", R"j({"version": "1.2"})j", 0}, LayoutCase{"Empty", R"j({})j", 0}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// One frame object read under a given layout, with the geometry expected back. Rectangles are
// left, top, right, bottom: a frame at x 10 with w 30 gives right 40, and y 20 with h 40 gives
// bottom 60.
struct FrameCase {
    const char* name;
    int32_t layout;
    const char* frame;
    GGSheetFrameGeometry expected;
};

class SheetFrameFields : public testing::TestWithParam<FrameCase> {};

// Each field is compared on its own so a failure names the field that differs, not just the frame.
TEST_P(SheetFrameFields, ReadWhereTheLayoutPutsThem)
{
    // The expected offsets show y counted from the source's bottom edge. In the hash layout, 60 -
    // 6 - 40 gives 14. In Aseprite, with the frame's own 40 as source height, 40 - 6 - 40 gives
    // -6.
    const std::optional<GGSheetFrameGeometry> frame =
        readSheetFrame(GetParam().layout, parseText(GetParam().frame));
    ASSERT_TRUE(frame.has_value());
    const GGSheetFrameGeometry& expected = GetParam().expected;
    EXPECT_EQ(frame->textureRect, expected.textureRect);
    EXPECT_EQ(frame->offset, expected.offset);
    EXPECT_EQ(frame->sourceSize, expected.sourceSize);
    EXPECT_EQ(frame->trimmedRect, expected.trimmedRect);
}

// The same trimmed 30 x 40 frame at (10, 20) of a 50 x 60 source, trimmed
// at (5, 6), in each layout's own words.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SheetFrameFields,
    testing::Values(FrameCase{"HashOfObjects",
                              4,
                              R"j({"frame": {"x":10,"y":20,"w":30,"h":40}, "sourceSize": {"w":50,"h":60},
                      "spriteSourceSize": {"x":5,"y":6,"w":30,"h":40}})j",
                              {{10, 20, 40, 60}, {5, 14}, {50, 60}, {5, 6, 35, 46}}},
                    FrameCase{"TextRectangles",
                              2,
                              R"j({"frame": "{{10,20},{30,40}}", "sourceSize": "{50,60}",
                      "sourceColorRect": "{{5,6},{30,40}}"})j",
                              {{10, 20, 40, 60}, {5, 14}, {50, 60}, {5, 6, 35, 46}}},
                    FrameCase{"TextPointInParentheses",
                              2,
                              R"j({"frame": "{{10,20},{30,40}}", "sourceSize": "(50,60)",
                      "sourceColorRect": "{{5,6},{30,40}}"})j",
                              {{10, 20, 40, 60}, {5, 14}, {50, 60}, {5, 6, 35, 46}}},
                    FrameCase{"TextRectInParenthesesReadsAsZero",
                              2,
                              R"j({"frame": "((10,20),(30,40))", "sourceSize": "{50,60}",
                      "sourceColorRect": "{{5,6},{30,40}}"})j",
                              {{0, 0, 0, 0}, {5, 14}, {50, 60}, {5, 6, 35, 46}}},
                    FrameCase{
                        "UnreadableTextReadsAsZero",
                        2,
                        R"j({"frame": "{{10,20},{30}}", "sourceSize": "{50;60}", "sourceColorRect": 7})j",
                        {{0, 0, 0, 0}, {0, 0}, {0, 0}, {0, 0, 0, 0}}},
                    // The centre of the 30 x 40 sprite sits (-5, 2) from the source's
                    // centre (25, 30): its corner is at (5, 12).
                    FrameCase{"Cocos",
                              3,
                              R"j({"textureRect": "{{10,20},{30,40}}", "spriteSourceSize": "{50,60}",
                      "spriteSize": "{30,40}", "spriteOffset": "{-5,2}"})j",
                              {{10, 20, 40, 60}, {5, 12}, {50, 60}, {0, 0, 0, 0}}},
                    // The source size comes from the frame itself, not "sourceSize".
                    FrameCase{"Aseprite",
                              5,
                              R"j({"frame": {"x":10,"y":20,"w":30,"h":40}, "sourceSize": {"w":50,"h":60},
                      "spriteSourceSize": {"x":5,"y":6,"w":30,"h":40}})j",
                              {{10, 20, 40, 60}, {5, -6}, {30, 40}, {5, 6, 35, 46}}},
                    FrameCase{"MissingMembersReadAsZero",
                              4,
                              R"j({"frame": {"x":10,"w":30}})j",
                              {{10, 0, 40, 0}, {0, 0}, {0, 0}, {0, 0, 0, 0}}},
                    FrameCase{"FractionsReadAsIntegers",
                              4,
                              R"j({"frame": {"x":10.75,"y":20.5,"w":30.9,"h":40}})j",
                              {{10, 20, 40, 60}, {0, 0}, {0, 0}, {0, 0, 0, 0}}}),
    [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// Layouts 2 to 5 read frames above. Values on either side of that range and 0 give no geometry,
// even for a frame layout 4 would read.
TEST(SheetFrameFields, UnknownLayoutsGiveNothing)
{
    GGObject* frame = parseText(R"j({"frame": {"x":1,"y":2,"w":3,"h":4}})j");
    for (int32_t layout : {-1, 0, 1, 6, 7})
        EXPECT_FALSE(readSheetFrame(layout, frame).has_value()) << "layout " << layout;
}

// The frames dictionary is iterated by key: "door" comes before "door_open", the reverse of their
// order in the text. Each value becomes a GGSpriteSheetFrame.
TEST(SheetDescription, KeepsEveryFrameUnderItsKey)
{
    // Collects the errors logged while this object is alive, so the test can check that none were
    // reported.
    LogCapture capture;
    const std::optional<GGSheetDescription> sheet = describe(R"j({
        "frames": {
            "door_open": {"frame": {"x":0,"y":0,"w":8,"h":8}, "sourceSize": {"w":8,"h":8}},
            "door": {"frame": {"x":8,"y":0,"w":4,"h":6}, "sourceSize": {"w":4,"h":6}}
        },
        "meta": {"version": "1.0"}})j");
    ASSERT_TRUE(sheet.has_value());
    // Version "1.0" selects the hash layout, as in the VersionOne layout case.
    EXPECT_EQ(sheet->layout, kSheetLayoutHash);
    ASSERT_EQ(sheet->frames->count(), 2);
    std::vector<std::string> names;
    for (const GGDictionary::Entry& entry : *sheet->frames)
        names.emplace_back(entry.key->view());
    EXPECT_EQ(names, (std::vector<std::string>{"door", "door_open"}));
    auto* door = static_cast<GGSpriteSheetFrame*>(sheet->frames->objectFor("door"));
    EXPECT_STREQ(door->className(), "GGSpriteSheetFrame");
    // The door at (8, 0), 4 x 6, gives right 8 + 4 = 12 and bottom 0 + 6 = 6.
    EXPECT_EQ(door->textureRect(), (GGRect{8, 0, 12, 6}));
    EXPECT_TRUE(capture.errors().empty());
}

// When both "metadata" and "meta" are objects, format 3 from "metadata" decides the layout and
// "meta"'s 4 is ignored.
TEST(SheetDescription, MetadataIsPreferredOverMeta)
{
    const std::optional<GGSheetDescription> sheet = describe(R"j({
        "frames": {"a": {"textureRect": "{{1,2},{3,4}}"}},
        "metadata": {"format": 3}, "meta": {"format": 4}})j");
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->layout, kSheetLayoutCocos);
    // The Cocos text rectangle {{1,2},{3,4}} becomes 1, 2, 1 + 3 = 4, 2 + 4 = 6.
    EXPECT_EQ(static_cast<GGSpriteSheetFrame*>(sheet->frames->objectFor("a"))->textureRect(),
              (GGRect{1, 2, 4, 6}));
}

// A "metadata" that is a string is passed over. "meta"'s format 5 then selects the Aseprite
// layout.
TEST(SheetDescription, MetadataThatIsNotAnObjectFallsBackToMeta)
{
    const std::optional<GGSheetDescription> sheet =
        describe(R"j({"frames": {}, "metadata": "none", "meta": {"format": 5}})j");
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->layout, kSheetLayoutAseprite);
}

// Format 9 is kept as the layout and raises no error when there are no frames to read. With
// frames, the UnknownFormat case below is refused.
TEST(SheetDescription, EmptyFramesPassWhateverTheLayout)
{
    LogCapture capture;
    const std::optional<GGSheetDescription> sheet = describe(R"j({"frames": {}, "meta": {"format": 9}})j");
    ASSERT_TRUE(sheet.has_value());
    EXPECT_EQ(sheet->layout, 9);
    EXPECT_EQ(sheet->frames->count(), 0);
    EXPECT_TRUE(capture.errors().empty());
}

// A description the reader refuses and the one error line it must log.
struct RefusalCase {
    const char* name;
    const char* json;
    const char* message;
    // The layout message is given even when the caller asked for quiet.
    bool quietStillLogs;
};

class SheetDescriptionRefusal : public testing::TestWithParam<RefusalCase> {};

// Each case runs twice, logged and quiet, with a fresh capture each time. This checks that
// refusals still give nothing when quiet, and that only layout messages survive quiet mode.
TEST_P(SheetDescriptionRefusal, LogsItsMessageAndGivesNothing)
{
    for (GGSheetMessages messages : {GGSheetMessages::Logged, GGSheetMessages::Quiet}) {
        LogCapture capture;
        EXPECT_FALSE(describe(GetParam().json, messages).has_value());
        // Under Quiet, only cases marked quietStillLogs expect their message; all others expect an
        // empty error list.
        const bool logged = messages == GGSheetMessages::Logged || GetParam().quietStillLogs;
        EXPECT_EQ(capture.errors(),
                  logged ? std::vector<std::string>{GetParam().message} : std::vector<std::string>{})
            << (messages == GGSheetMessages::Quiet ? "quiet" : "logged");
    }
}

// Structural problems report "not valid" or "can't be found" and stay silent when quiet. A layout
// that cannot read the frames reports its format number even when quiet.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, SheetDescriptionRefusal,
    testing::Values(
        RefusalCase{"TopLevelArray", R"j([{"frames": {}}])j", "SpriteSheet file Props.json can't be found.",
                    false},
        RefusalCase{"NoMeta", R"j({"frames": {}})j", "SpriteSheet Props.json is not valid.", false},
        RefusalCase{"MetaNotAnObject", R"j({"frames": {}, "meta": "1.0"})j",
                    "SpriteSheet Props.json is not valid.", false},
        RefusalCase{"NoFrames", R"j({"meta": {"version": "1.0"}})j", "SpriteSheet Props.json is not valid.",
                    false},
        // Aseprite's array export.
        RefusalCase{"FramesArray",
                    R"j({"frames": [{"frame": {}}], "meta": {"app": "https://www.aseprite.org/"}})j",
                    "SpriteSheet Props.json is not valid.", false},
        RefusalCase{"VersionWithoutApp", R"j({"frames": {"a": {}}, "meta": {"version": "1.2"}})j",
                    "SpriteSheet Props.json format 0 is not valid.", true},
        RefusalCase{"UnknownFormat", R"j({"frames": {"a": {}, "b": {}}, "meta": {"format": 7}})j",
                    "SpriteSheet Props.json format 7 is not valid.", true}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A null parse result, as from text that is not JSON, gives the same missing-file message as a
// top-level array.
TEST(SheetDescription, NothingParsedIsReportedAsMissing)
{
    LogCapture capture;
    // Called directly rather than through describe, so the reader gets nullptr itself and not a
    // parse of some text.
    EXPECT_FALSE(readSheetDescription(nullptr, stringWithText("Props"), GGSheetMessages::Logged).has_value());
    EXPECT_EQ(capture.errors(), std::vector<std::string>{"SpriteSheet file Props.json can't be found."});
}

} // namespace
