// The texture cache and sprite sheets on the null backend: use counts that
// follow live images, sheet loading with its messages and cache, the frame
// lookups (language variants, ".png" names, standalone PNGs, "sheet:frame"
// names, continuation sheets) and real exported sheets read in place.
#include "LogCapture.h"
#include "SpriteSheetTestFiles.h"
#include "core/GGData.h"
#include "core/GGString.h"
#include "render/GGGraphicsTexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Messages = std::vector<std::string>;

// Short wrapper so that each request below passes its name as a GGString made by stringWithText
// from the literal.
GGString* text(const char* value) { return stringWithText(value); }

// A 64 x 32 sheet: "door" is a trimmed 30 x 20 frame at (2, 4) of a 40 x 24
// source, trimmed at (6, 1); "sign_en" and "sign_fr" are 16 x 8 frames.
constexpr const char* kPropsJson = R"({
    "frames": {
        "door": {"frame": {"x":2,"y":4,"w":30,"h":20}, "sourceSize": {"w":40,"h":24},
                 "spriteSourceSize": {"x":6,"y":1,"w":30,"h":20}},
        "sign_en": {"frame": {"x":32,"y":0,"w":16,"h":8}, "sourceSize": {"w":16,"h":8},
                    "spriteSourceSize": {"x":0,"y":0,"w":16,"h":8}},
        "sign_fr": {"frame": {"x":48,"y":0,"w":16,"h":8}, "sourceSize": {"w":16,"h":8},
                    "spriteSourceSize": {"x":0,"y":0,"w":16,"h":8}},
        "lamp.png": {"frame": {"x":0,"y":24,"w":8,"h":8}, "sourceSize": {"w":8,"h":8},
                     "spriteSourceSize": {"x":0,"y":0,"w":8,"h":8}}
    },
    "meta": {"app": "https://www.codeandweb.com/texturepacker", "version": "1.0"}})";

// One 4 x 4 frame named name at (x, 0).
std::string oneFrameSheet(const char* name, int x)
{
    // Builds a sheet whose only frame, named name, is 4 x 4 at (x, 0), with no spriteSourceSize
    // entry. For example, oneFrameSheet("coin", 4) puts coin in the right half of an 8 x 4 PNG, so
    // the texture coordinates show which sheet served a request. The name is pasted into the JSON
    // as it is, so it must not hold a quote or backslash.
    return std::string(R"({"frames": {")") + name + R"(": {"frame": {"x":)" + std::to_string(x) +
           R"(,"y":0,"w":4,"h":4}, "sourceSize": {"w":4,"h":4}}}, "meta": {"version": "1.0"}})";
}

// Adds nothing to RenderWorld; the tests use its file, pool and texture-manager helpers directly.
class TextureManagerTest : public RenderWorld {};

TEST_F(TextureManagerTest, CountsUsesAndUnloadsOnTheLastRelease)
{
    putPNG("crate.png", 4, 2);
    GGTextureManager& manager = textureManager();
    // The first acquire reads crate.png and starts the use count at 1.
    GGTexture2D* first = manager.acquireTexture(text("crate.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->useCount(), 1);
    EXPECT_EQ(first->imageWidth(), 4);
    // A second acquire of the same name returns the cached object and only raises the count to 2.
    EXPECT_EQ(manager.acquireTexture(text("crate.png")), first);
    EXPECT_EQ(first->useCount(), 2);

    // Releasing one of two uses lowers the count but keeps the cache entry.
    manager.releaseTexture(text("crate.png"));
    EXPECT_EQ(manager.textureNamed(text("crate.png")), first);
    EXPECT_EQ(first->useCount(), 1);
    // The last release takes the entry out of the cache, leaving no textures.
    manager.releaseTexture(text("crate.png"));
    EXPECT_EQ(manager.textureNamed(text("crate.png")), nullptr);
    EXPECT_EQ(manager.textureCount(), 0);
    // Releasing a name that is no longer cached, or never was, must simply do nothing; the test
    // only needs it not to fail.
    manager.releaseTexture(text("crate.png"));
    manager.releaseTexture(text("never.png"));

    // Acquiring again reads the file again.
    putPNG("crate.png", 8, 2);
    // Width 8 rather than 4 shows the file was read again after the unload, not served from an old
    // entry.
    GGTexture2D* again = manager.acquireTexture(text("crate.png"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->imageWidth(), 8);
    EXPECT_EQ(again->useCount(), 1);
}

TEST_F(TextureManagerTest, AcquireWithDataDecodesTheBytesOnceAtScaleOne)
{
    const std::string png = makePNG(6, 3);
    // The PNG bytes are made in memory, so no file named made.png exists; the texture can only
    // come from these bytes.
    GGData* bytes = dataWithBytes(png.data(), png.size());
    // Decodes the given bytes under the name "made.png". With no display scale involved, the
    // content scale is 1.
    GGTexture2D* texture = textureManager().acquireTextureWithData(text("made.png"), bytes);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->imageWidth(), 6);
    EXPECT_EQ(texture->contentScale(), 1.0f);
    // An existing entry is reused whatever bytes come with the request.
    const std::string other = makePNG(2, 2);
    // A 2 x 2 image is passed this time, yet the cached 6 x 3 texture comes back with a second
    // use, so the bytes are ignored once the name is cached.
    EXPECT_EQ(
        textureManager().acquireTextureWithData(text("made.png"), dataWithBytes(other.data(), other.size())),
        texture);
    EXPECT_EQ(texture->useCount(), 2);
    EXPECT_EQ(texture->imageWidth(), 6);
}

TEST_F(TextureManagerTest, MissingOrUndecodableFilesGiveNoTexture)
{
    LogCapture capture;
    // broken.png has a PNG name but no PNG content, while crate.bmp has an extension the manager
    // does not handle.
    putFile("broken.png", "not a picture");
    putFile("crate.bmp", "BM");
    // A missing file gives null and adds no log line, since the expected lists below hold only one
    // error and one warning.
    EXPECT_EQ(textureManager().acquireTexture(text("absent.png")), nullptr);
    EXPECT_EQ(textureManager().acquireTexture(text("broken.png")), nullptr);
    EXPECT_EQ(textureManager().acquireTexture(text("crate.bmp")), nullptr);
    EXPECT_EQ(textureManager().textureCount(), 0);
    // The unsupported extension is an error, while content that cannot be decoded is only a
    // warning.
    EXPECT_EQ(capture.errors(), Messages{"Unsupported image format: 'crate.bmp'."});
    EXPECT_EQ(capture.warnings(), Messages{"Image 'broken.png' could not be decoded."});
}

TEST_F(TextureManagerTest, LoadsTheScaleVariantForTheDisplay)
{
    putPNG("hero.png", 4, 4);
    putPNG("hero@2x.png", 8, 8);
    // With display scale 2, the manager looks for the "@2x" file next to the requested name.
    setDisplayScale(2);
    GGTexture2D* texture = textureManager().acquireTexture(text("hero.png"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->imageWidth(), 8);
    EXPECT_EQ(texture->contentScale(), 2.0f);
    // The cache keeps the name that was asked for.
    EXPECT_EQ(textureManager().textureNamed(text("hero.png")), texture);
    // An image of it measures in game units.
    GGImage* image = GGImage::imageNamed(text("hero.png"));
    ASSERT_NE(image, nullptr);
    // Size in game units is pixels divided by content scale: 8 / 2 = 4.
    EXPECT_EQ(image->size(), (GGPoint{4, 4}));
}

TEST_F(TextureManagerTest, ImagesHoldOneUseEachUnlessTheyShareTheirTexture)
{
    putPNG("crate.png", 4, 4);
    // retain keeps each image alive past drainPool, so the GGRef alone decides when the image
    // goes.
    auto first = GGRef<GGImage>::retain(GGImage::imageNamed(text("crate.png")));
    auto second = GGRef<GGImage>::retain(GGImage::imageNamed(text("crate.png")));
    ASSERT_TRUE(first && second);
    GGTexture2D* texture = textureManager().textureNamed(text("crate.png"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(first->texture(), texture);
    // Each image made by imageNamed holds one use of the cached texture.
    EXPECT_EQ(texture->useCount(), 2);
    // imageWithTexture wraps the texture directly, marks the image as sharing, and leaves the use
    // count at 2.
    auto sharing = GGRef<GGImage>::retain(GGImage::imageWithTexture(texture));
    ASSERT_TRUE(sharing);
    EXPECT_TRUE(sharing->sharesTexture());
    EXPECT_EQ(texture->useCount(), 2);

    // Drains autoreleased references first, so clearing a GGRef really frees its image.
    drainPool();
    // Freeing an image returns its one use.
    second = nullptr;
    EXPECT_EQ(texture->useCount(), 1);
    first = nullptr;
    // When the second use is returned, the count reaches zero and the cache entry goes.
    EXPECT_EQ(textureManager().textureNamed(text("crate.png")), nullptr);
    // The sharing image keeps the texture object alive without the cache.
    sharing = nullptr;
}

TEST_F(TextureManagerTest, ImageFactoriesGiveNullWithoutATexture)
{
    LogCapture capture;
    EXPECT_EQ(GGImage::imageNamed(text("absent.png")), nullptr);
    // Null data gives null without creating a cache entry, as the zero count below shows.
    EXPECT_EQ(GGImage::imageWithData(nullptr, text("none.png")), nullptr);
    EXPECT_EQ(GGImage::imageWithTexture(nullptr), nullptr);
    EXPECT_EQ(textureManager().textureCount(), 0);
    const std::string png = makePNG(2, 2);
    // With real bytes, the image loads the texture under "bytes.png", and that texture's only use
    // is the image.
    GGImage* image = GGImage::imageWithData(dataWithBytes(png.data(), png.size()), text("bytes.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(textureManager().textureNamed(text("bytes.png"))->useCount(), 1);
    // None of the null results above logs an error.
    EXPECT_TRUE(capture.errors().empty());
}

class SpriteSheetTest : public RenderWorld {
  protected:
    // Writes name.png at the given size and name.json with the given text. The 64 x 32 default
    // matches the coordinates in kPropsJson, so the texture coordinates below divide by 64 and 32.
    void putSheet(const char* name, std::string_view json, int32_t width = 64, int32_t height = 32)
    {
        putPNG(std::string(name) + ".png", width, height);
        putFile(std::string(name) + ".json", json);
    }
};

TEST_F(SpriteSheetTest, LoadsOnceAndSharesTheSheetTexture)
{
    putSheet("Props", kPropsJson);
    // Reads Props.json and Props.png. Logged lets failures reach the log.
    GGSpriteSheet* sheet = spriteSheetNamed(text("Props"), GGSheetMessages::Logged);
    ASSERT_NE(sheet, nullptr);
    EXPECT_STREQ(sheet->className(), "GGSpriteSheet");
    EXPECT_EQ(sheet->imageName()->view(), "Props.png");
    // kPropsJson lists its frames as a JSON object keyed by name, and the sheet reports
    // kSheetLayoutHash for it.
    EXPECT_EQ(sheet->layout(), kSheetLayoutHash);
    // Four frames: door, both signs and the entry named "lamp.png".
    EXPECT_EQ(sheet->frames()->count(), 4);
    // A second request returns the cached sheet rather than loading again.
    EXPECT_EQ(spriteSheetNamed(text("Props"), GGSheetMessages::Logged), sheet);
    EXPECT_EQ(spriteSheetCacheCount(), 1);

    GGTexture2D* texture = textureManager().textureNamed(text("Props.png"));
    ASSERT_NE(texture, nullptr);
    // The sheet itself holds one use of its texture.
    EXPECT_EQ(texture->useCount(), 1);
    // A frame image takes a second use of the sheet's texture, and dropping it returns to 1, so
    // the sheet keeps the texture loaded.
    auto door = GGRef<GGImage>::retain(imageForFrame(sheet, text("door"), GGSheetMessages::Logged));
    ASSERT_TRUE(door);
    EXPECT_EQ(door->texture(), texture);
    EXPECT_EQ(texture->useCount(), 2);
    drainPool();
    door = nullptr;
    EXPECT_EQ(texture->useCount(), 1);
}

// The trimmed 30 x 20 region sits (6, 3) into its 40 x 24 source, measured
// from the bottom-left; centred by anchor 1, the source spans -20..20 and
// -12..12.
TEST_F(SpriteSheetTest, FrameImagesShowTheTrimmedRegionInsideTheSource)
{
    putSheet("Props", kPropsJson);
    GGSpriteSheet* sheet = spriteSheetNamed(text("Props"), GGSheetMessages::Logged);
    ASSERT_NE(sheet, nullptr);
    GGImage* door = imageForFrame(sheet, text("door"), GGSheetMessages::Logged);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->frameName()->view(), "door");
    // size is the trimmed frame, sourceSize is the untrimmed source, and halfSize is half of
    // sourceSize.
    EXPECT_EQ(door->size(), (GGPoint{30, 20}));
    EXPECT_EQ(door->sourceSize(), (GGPoint{40, 24}));
    EXPECT_EQ(door->halfSize(), (GGPoint{20, 12}));
    // x runs from -20 + 6 = -14 to -14 + 30 = 16, and y from -12 + 3 = -9 to -9 + 20 = 11. The
    // corners are bottom-left, bottom-right, top-left, top-right.
    const std::array<GGPoint, 4> corners{{{-14, -9}, {16, -9}, {-14, 11}, {16, 11}}};
    EXPECT_EQ(door->quadPositions(), corners);
    // u from 2/64 to 32/64, v from 4/32 to 24/32, bottom rows at v1.
    const std::array<GGPoint, 4> texcoords{
        {{2 / 64.f, 24 / 32.f}, {32 / 64.f, 24 / 32.f}, {2 / 64.f, 4 / 32.f}, {32 / 64.f, 4 / 32.f}}};
    EXPECT_EQ(door->quadTexcoords(), texcoords);
    // Bounds are the drawn quad, not the source, so the transparent margin of the trimmed source
    // is left out.
    EXPECT_EQ(door->bounds(), (GGRect{-14, -9, 16, 11}));
}

struct SheetFailure {
    // Used as the test-name suffix.
    const char* name;
    // Files written before the load: "png", "json" or both.
    bool png;
    // Contents of Props.json, or null to write no Props.json at all.
    const char* json;
    // The single error expected when the load is Logged.
    const char* message;
};

class SpriteSheetFailure : public SpriteSheetTest, public testing::WithParamInterface<SheetFailure> {};

TEST_P(SpriteSheetFailure, IsReportedUnlessQuietAndNotCached)
{
    const SheetFailure& failure = GetParam();
    if (failure.png)
        putPNG("Props.png", 8, 8);
    if (failure.json)
        putFile("Props.json", failure.json);
    // Each case is tried Quiet and then Logged. The Quiet try must leave the log empty, and
    // neither try may leave a cache entry, so the Logged try reads the files again.
    for (GGSheetMessages messages : {GGSheetMessages::Quiet, GGSheetMessages::Logged}) {
        LogCapture capture;
        EXPECT_EQ(spriteSheetNamed(text("Props"), messages), nullptr);
        EXPECT_EQ(capture.errors(),
                  messages == GGSheetMessages::Logged ? Messages{failure.message} : Messages{});
        EXPECT_EQ(spriteSheetCacheCount(), 0);
    }
    // Once the files are right the same name loads.
    putSheet("Props", kPropsJson);
    // The same name loads after the bad attempts, so no failure was remembered for it.
    EXPECT_NE(spriteSheetNamed(text("Props"), GGSheetMessages::Logged), nullptr);
}

// Files are missing the PNG, missing the JSON, or have JSON with no "frames" key.
INSTANTIATE_TEST_SUITE_P(
    Files, SpriteSheetFailure,
    testing::Values(SheetFailure{"NoPng", false, kPropsJson, "SpriteSheet image Props.png can't be found."},
                    SheetFailure{"NoJson", true, nullptr, "SpriteSheet file Props.json can't be found."},
                    SheetFailure{"NoFrames", true, R"({"meta": {"version": "1.0"}})",
                                 "SpriteSheet Props.json is not valid."}),
    [](const testing::TestParamInfo<SheetFailure>& info) { return info.param.name; });

TEST_F(SpriteSheetTest, AnUnknownLayoutIsReportedEvenWhenQuiet)
{
    // The frames are present, but this meta version is one the loader does not accept.
    putSheet("Props", R"({"frames": {"a": {}}, "meta": {"version": "1.1"}})");
    LogCapture capture;
    EXPECT_EQ(spriteSheetNamed(text("Props"), GGSheetMessages::Quiet), nullptr);
    // Unlike the cases above, this error is logged even though the request is Quiet.
    EXPECT_EQ(capture.errors(), Messages{"SpriteSheet Props.json format 0 is not valid."});
    EXPECT_EQ(spriteSheetCacheCount(), 0);
}

struct FrameRequest {
    const char* name;
    // Passed to setCurrentLanguage before the sheet loads. Null is one of the cases.
    const char* language;
    // The frame name given to imageForFrame.
    const char* request;
    // Where the shown region starts in the PNG.
    GGPoint origin;
};

// Every case loads kPropsJson, so origins are in the 64 x 32 Props sheet.
class ImageForFrame : public SpriteSheetTest, public testing::WithParamInterface<FrameRequest> {};

TEST_P(ImageForFrame, ServesTheRequestFromTheRightFrame)
{
    const FrameRequest& request = GetParam();
    putSheet("Props", kPropsJson);
    setCurrentLanguage(request.language);
    GGSpriteSheet* sheet = spriteSheetNamed(text("Props"), GGSheetMessages::Logged);
    ASSERT_NE(sheet, nullptr);
    GGImage* image = imageForFrame(sheet, text(request.request), GGSheetMessages::Logged);
    ASSERT_NE(image, nullptr);
    // The image keeps the requested name even when another frame, such as a language variant,
    // supplies its pixels.
    EXPECT_EQ(image->frameName()->view(), request.request);
    // Dividing the expected pixel origin by the sheet size gives the top-left texture coordinate.
    // For sign_fr at (48, 0), that is u0 = 0.75, v0 = 0.
    const float u0 = request.origin.x / 64;
    const float v0 = request.origin.y / 32;
    // Corner 2 is the top-left one, which carries (u0, v0), as in the door test above.
    EXPECT_EQ(image->quadTexcoords()[2], (GGPoint{u0, v0}));
}

// With "fr", sign_en is served by sign_fr at x 48. With "de" or no language, there is no variant,
// so sign_en is used at x 32. door has no language suffix. "lamp" is no frame name, but "lamp.png"
// is, so it is served at (0, 24).
INSTANTIATE_TEST_SUITE_P(Requests, ImageForFrame,
                         testing::Values(FrameRequest{"LanguageVariantFirst", "fr", "sign_en", {48, 0}},
                                         FrameRequest{"EnglishWithoutVariant", "de", "sign_en", {32, 0}},
                                         FrameRequest{"EnglishWithoutLanguage", nullptr, "sign_en", {32, 0}},
                                         FrameRequest{"OtherFramesIgnoreTheLanguage", "fr", "door", {2, 4}},
                                         FrameRequest{"PngNameFallback", nullptr, "lamp", {0, 24}}),
                         [](const testing::TestParamInfo<FrameRequest>& info) { return info.param.name; });

TEST_F(SpriteSheetTest, AMissingFrameFallsBackToAPngFileOfItsName)
{
    putSheet("Props", kPropsJson);
    putPNG("poster.png", 10, 6);
    GGSpriteSheet* sheet = spriteSheetNamed(text("Props"), GGSheetMessages::Logged);
    ASSERT_NE(sheet, nullptr);
    // "poster" is neither a frame nor a ".png" frame name, so the image comes from poster.png as
    // its own texture.
    GGImage* poster = imageForFrame(sheet, text("poster"), GGSheetMessages::Logged);
    ASSERT_NE(poster, nullptr);
    EXPECT_EQ(poster->textureName()->view(), "poster.png");
    EXPECT_EQ(poster->size(), (GGPoint{10, 6}));
    // The 10 x 6 image is centred: -5..5 by -3..3.
    EXPECT_EQ(poster->bounds(), (GGRect{-5, -3, 5, 3}));

    LogCapture capture;
    // "ghost" has no frame and no file: Quiet gives null silently, while Logged reports it against
    // the sheet's image name.
    EXPECT_EQ(imageForFrame(sheet, text("ghost"), GGSheetMessages::Quiet), nullptr);
    EXPECT_TRUE(capture.errors().empty());
    EXPECT_EQ(imageForFrame(sheet, text("ghost"), GGSheetMessages::Logged), nullptr);
    EXPECT_EQ(capture.errors(), Messages{"Image ghost does not exist in SpriteSheet Props.png."});
}

TEST_F(SpriteSheetTest, FrameRectGivesTheCornerAndSize)
{
    putSheet("Props", kPropsJson);
    GGSpriteSheet* sheet = spriteSheetNamed(text("Props"), GGSheetMessages::Logged);
    ASSERT_NE(sheet, nullptr);
    const std::optional<GGFrameArea> door = frameRect(sheet, text("door"));
    ASSERT_TRUE(door.has_value());
    // The frame's corner and size come straight from its "frame" entry, (2, 4) and 30 x 20, not
    // from the trimmed source.
    EXPECT_EQ(door->origin, (GGPoint{2, 4}));
    EXPECT_EQ(door->size, (GGPoint{30, 20}));

    LogCapture capture;
    // frameRect does not try the ".png" name that imageForFrame falls back to, so "lamp" is
    // missing here and is logged even without a messages argument.
    EXPECT_FALSE(frameRect(sheet, text("lamp")).has_value());
    EXPECT_EQ(capture.errors(), Messages{"Image lamp does not exist in SpriteSheet Props.png."});
}

TEST_F(SpriteSheetTest, SheetHasFrameLoadsQuietly)
{
    putSheet("Props", kPropsJson);
    LogCapture capture;
    // Takes plain strings and loads the sheet if needed; the empty error list shows every lookup
    // here is quiet.
    EXPECT_TRUE(sheetHasFrame("Props", "door"));
    // As with frameRect, "lamp" does not match the "lamp.png" entry.
    EXPECT_FALSE(sheetHasFrame("Props", "lamp"));
    // A sheet that cannot be loaded answers false without a message.
    EXPECT_FALSE(sheetHasFrame("Missing", "door"));
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(SpriteSheetTest, FindSheetImageTakesTheSheetFromASheetFrameName)
{
    putSheet("Menu", oneFrameSheet("button", 4), 8, 4);
    putSheet("UI", oneFrameSheet("button", 0), 8, 4);
    // The part before the colon names the sheet, overriding the "UI" argument. Menu's button is at
    // x 4 and UI's is at x 0, but the texture name alone settles which sheet was used.
    GGImage* image = findSheetImage(text("UI"), text("Menu:button"), GGSheetMessages::Logged);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->textureName()->view(), "Menu.png");
    // The frame name keeps only the part after the colon.
    EXPECT_EQ(image->frameName()->view(), "button");
}

TEST_F(SpriteSheetTest, FindSheetImageSearchesContinuationSheetsInOrder)
{
    putSheet("Items0", oneFrameSheet("key", 0), 8, 4);
    putSheet("Items1", oneFrameSheet("coin", 4), 8, 4);
    LogCapture capture;
    // No sheet named Items exists, so the search goes through Items0, Items1 and so on, and finds
    // coin in Items1 without logging.
    GGImage* coin = findSheetImage(text("Items"), text("coin"), GGSheetMessages::Quiet);
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->textureName()->view(), "Items1.png");
    EXPECT_TRUE(capture.errors().empty());

    // The first missing continuation sheet ends the search, with its message.
    EXPECT_EQ(findSheetImage(text("Items"), text("gem"), GGSheetMessages::Quiet), nullptr);
    EXPECT_EQ(capture.errors(), Messages{"SpriteSheet image Items2.png can't be found."});
}

TEST_F(SpriteSheetTest, FindSheetImageStopsAtAMissingFirstContinuation)
{
    putSheet("Items1", oneFrameSheet("coin", 4), 8, 4);
    LogCapture capture;
    // Items0 is missing, so the search ends before reaching Items1, which holds coin. Nothing is
    // cached because no sheet loaded.
    EXPECT_EQ(findSheetImage(text("Items"), text("coin"), GGSheetMessages::Quiet), nullptr);
    EXPECT_EQ(capture.errors(), Messages{"SpriteSheet image Items0.png can't be found."});
    EXPECT_EQ(spriteSheetCacheCount(), 0);
}

TEST_F(SpriteSheetTest, FindSheetImageKeepsToAnExistingSheet)
{
    putSheet("Items", oneFrameSheet("key", 0), 8, 4);
    putSheet("Items0", oneFrameSheet("coin", 4), 8, 4);
    LogCapture capture;
    // Because Items itself exists, only that sheet is searched; Items0, which holds coin, is never
    // tried.
    EXPECT_EQ(findSheetImage(text("Items"), text("coin"), GGSheetMessages::Logged), nullptr);
    EXPECT_EQ(capture.errors(), Messages{"Image coin does not exist in SpriteSheet Items.png."});
}

TEST_F(SpriteSheetTest, StoppingTheSceneEmptiesTheCacheAndReleasesTheTexture)
{
    putSheet("Props", kPropsJson);
    ASSERT_NE(spriteSheetNamed(text("Props"), GGSheetMessages::Logged), nullptr);
    // Drains the pool so that the only remaining hold on Props.png is the cached sheet's.
    drainPool();
    ASSERT_NE(textureManager().textureNamed(text("Props.png")), nullptr);
    // adopt takes over the reference returned by make.
    GGRef<GGBaseScene> scene = GGRef<GGBaseScene>::adopt(GGBaseScene::make());
    // Stopping the scene empties the sheet cache. The sheet's texture use goes with it, so the
    // texture leaves the manager too.
    scene->stop();
    EXPECT_EQ(spriteSheetCacheCount(), 0);
    EXPECT_EQ(textureManager().textureNamed(text("Props.png")), nullptr);
}

// Exports of real tools, read where they live. The build names the folder:
// a path made from the source file's name would depend on how the compiler
// (or a compiler cache) spelled that name.
std::filesystem::path realWorldFolder() { return VELMORA_REALWORLD_DIR; }

struct RealSheet {
    const char* name;
    // Subfolder of realWorldFolder() that holds this export.
    const char* folder;
    // Base name passed to spriteSheetNamed, which looks for sheet.json and sheet.png.
    const char* sheet;
    // Set for exports the engine refuses; the rest is then unused.
    const char* refusal;
    // Expected layout code, checked only for accepted exports.
    int32_t layout;
    int32_t frameCount;
    // Name of the one frame whose geometry is compared.
    const char* frame;
    GGSheetFrameGeometry geometry;
};

class RealWorldSheet : public SpriteSheetTest, public testing::WithParamInterface<RealSheet> {};

TEST_P(RealWorldSheet, LoadsTheWayTheEngineReadsIt)
{
    const RealSheet& real = GetParam();
    const std::filesystem::path folder = realWorldFolder() / real.folder;
    // Skips, rather than fails, when the exported files are not present.
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no real-world files at " << folder;
    // Adds the folder to the search path so the sheet is read where it lives instead of being
    // copied in.
    addSearchPath(folder.c_str());
    LogCapture capture;
    GGSpriteSheet* sheet = spriteSheetNamed(text(real.sheet), GGSheetMessages::Logged);
    if (real.refusal) {
        EXPECT_EQ(sheet, nullptr);
        EXPECT_EQ(capture.errors(), Messages{real.refusal});
        return;
    }
    // On failure, prints the first logged error to show why the export was refused.
    ASSERT_NE(sheet, nullptr) << (capture.errors().empty() ? "" : capture.errors().front());
    EXPECT_EQ(sheet->layout(), real.layout);
    EXPECT_EQ(sheet->frames()->count(), real.frameCount);
    const GGSpriteSheetFrame* frame = sheet->frameNamed(real.frame);
    ASSERT_NE(frame, nullptr);
    // Each geometry member is compared on its own, so a failure names the part that differs.
    EXPECT_EQ(frame->geometry().textureRect, real.geometry.textureRect);
    EXPECT_EQ(frame->geometry().offset, real.geometry.offset);
    EXPECT_EQ(frame->geometry().sourceSize, real.geometry.sourceSize);
    EXPECT_EQ(frame->geometry().trimmedRect, real.geometry.trimmedRect);
    EXPECT_TRUE(capture.errors().empty());
}

// star2 is trimmed: 26 x 30 at (3, 1) of a 32 x 32 source, so it sits 1
// above the bottom. Aseprite frames take their source size from the frame
// itself, so witch's trimmed frame ends up 5 below its 32 x 32 "source".
INSTANTIATE_TEST_SUITE_P(
    Exports, RealWorldSheet,
    testing::Values(RealSheet{"TexturePackerTrimmed",
                              "sheets",
                              "building1",
                              nullptr,
                              4,
                              5,
                              "star2.png",
                              {{98, 95, 124, 125}, {3, 1}, {32, 32}, {3, 1, 29, 31}}},
                    RealSheet{"TexturePackerOldApp",
                              "sheets",
                              "monsters",
                              nullptr,
                              4,
                              4,
                              "eggHead.png",
                              {{2, 169, 144, 326}, {0, 0}, {142, 157}, {0, 0, 142, 157}}},
                    RealSheet{"TexturePackerLarge",
                              "sheets",
                              "mc",
                              nullptr,
                              4,
                              27,
                              "Explosion_Sequence_A 1.png",
                              {{244, 1454, 484, 1694}, {0, 0}, {240, 240}, {0, 0, 240, 240}}},
                    RealSheet{"TexturePackerVersion11",
                              "sheets",
                              "sprite-sheet-trim",
                              "SpriteSheet sprite-sheet-trim.json format 0 is not valid.",
                              0,
                              0,
                              nullptr,
                              {}},
                    RealSheet{"AsepriteOverHttp",
                              "aseprite",
                              "beetle",
                              nullptr,
                              5,
                              3,
                              "beetle 1.aseprite",
                              {{64, 0, 128, 64}, {0, 0}, {64, 64}, {0, 0, 64, 64}}},
                    RealSheet{"AsepriteOverHttps",
                              "aseprite",
                              "beetle13",
                              nullptr,
                              5,
                              3,
                              "beetle 2.aseprite",
                              {{0, 64, 64, 128}, {0, 0}, {64, 64}, {0, 0, 64, 64}}},
                    RealSheet{"AsepriteOldRelease",
                              "aseprite",
                              "0123456789",
                              nullptr,
                              5,
                              10,
                              "0123456789 9.ase",
                              {{576, 0, 640, 64}, {0, 0}, {64, 64}, {0, 0, 64, 64}}},
                    RealSheet{"AsepriteTrimmedPaletted",
                              "aseprite",
                              "witch",
                              nullptr,
                              5,
                              126,
                              "attack_heavy_0",
                              {{71, 70, 103, 102}, {2, -5}, {32, 32}, {2, 7, 32, 37}}},
                    RealSheet{"AsepriteArrayExport",
                              "aseprite",
                              "you",
                              "SpriteSheet you.json is not valid.",
                              0,
                              0,
                              nullptr,
                              {}}),
    [](const testing::TestParamInfo<RealSheet>& info) { return info.param.name; });

} // namespace
