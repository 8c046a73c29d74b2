// The image and button natives driven from scripts on a bare script host,
// with the UI installed as the scene installs it, sprite sheets and a
// bitmap font made on the spot, and the null graphics backend. Button
// events are sent through the GameUI interface in the order the scene's
// pointer handling sends them.
#include "game/natives/ImageNatives.h"
#include "game/ui/ImageUI.h"

#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "render/GGEventManager.h"
#include "render/GGFontCache.h"
#include "render/GGTextSprite.h"
#include "render/SpriteSheetTestFiles.h"
#include "script/host/ScriptHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Mossy;

// The print and error handlers and the warning hook are captureless lambdas, so they report
// through these file-scope values; SetUp clears all three for each test.
std::string g_out;
std::string g_error;
std::vector<std::string> g_warnings;

// A 32 x 8 sheet: "door" is its left 16 x 8 half, "lamp" its right half.
std::string sheetJSON(const char* first, const char* second)
{
    // Names are pasted in unescaped, so they must be plain JSON-safe text. Both frames are
    // untrimmed, with spriteSourceSize covering the whole 16 x 8 source, so an image from either
    // frame measures (16,8).
    return std::string(R"({"frames": {")") + first +
           R"(": {"frame": {"x":0,"y":0,"w":16,"h":8}, "sourceSize": {"w":16,"h":8},)"
           R"( "spriteSourceSize": {"x":0,"y":0,"w":16,"h":8}}, ")" +
           second +
           R"(": {"frame": {"x":16,"y":0,"w":16,"h":8}, "sourceSize": {"w":16,"h":8},)"
           R"( "spriteSourceSize": {"x":0,"y":0,"w":16,"h":8}}}, "meta": {"version": "1.0"}})";
}

// Glyphs 8 x 10 advancing 10, for the letters the tests write.
std::string fontControl()
{
    // Glyph ids are the character codes, and each glyph sits 8 pixels right of the one before, so
    // the 13 glyphs reach x 104 within the 128-wide page; chars count states the same 13. A text's
    // size follows from xadvance and lineHeight: Ok measures 2 x 10 across by 12, the (20,12) a
    // later test expects.
    std::string chars;
    int slot = 0;
    for (const char c : std::string(" ABHOXaeikloy")) {
        chars += "char id=" + std::to_string(static_cast<int>(c)) + " x=" + std::to_string(slot * 8) +
                 " y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=10 page=0 chnl=15\n";
        ++slot;
    }
    return "info face=\"Mono\" size=10\ncommon lineHeight=12 base=8 scaleW=128 scaleH=16 pages=1\n"
           "page id=0 file=\"Mono.png\"\nchars count=13\n" +
           chars;
}

class ImageNatives : public RenderWorld {
  protected:
    void SetUp() override
    {
        RenderWorld::SetUp();
        g_out.clear();
        g_error.clear();
        g_warnings.clear();
        putPNG("Props.png", 32, 8);
        putFile("Props.json", sheetJSON("door", "lamp"));
        // Extra0 and Extra1 form a numbered series under the name Extra, with lamp2 only in the
        // second; plain.png is a bare image with no sheet, and Mono.png has the page size the font
        // control declares.
        putPNG("Extra0.png", 32, 8);
        putFile("Extra0.json", sheetJSON("a", "b"));
        putPNG("Extra1.png", 32, 8);
        putFile("Extra1.json", sheetJSON("c", "lamp2"));
        putPNG("plain.png", 6, 4);
        putPNG("Mono.png", 128, 16);
        putFile("Mono.fnt", fontControl());

        // Tweens run on this event manager, which tests advance by hand with update.
        m_manager = GGRef<GGEventManager>::adopt(GGEventManager::make());
        setEventManager(m_manager.get());
        m_console = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
        m_console->initialise();
        setDebugConsole(m_console.get());
        // Starting from the hooks in force keeps every other hook; only warnings are redirected,
        // and TearDown puts the saved set back.
        GGLogHooks hooks = m_savedHooks;
        hooks.warningRaised = [](const char* text) {
            g_warnings.emplace_back(text);
            return 1;
        };
        setLogHooks(hooks);

        m_host = std::make_unique<ScriptHost>(kCountingOn);
        // Each print ends its line; "|" stands for the line end here.
        m_host->vm().handlers().print = [](const char* text) {
            for (const char* c = text; *c; ++c)
                g_out += *c == '\n' ? '|' : *c;
        };
        m_host->vm().handlers().runtimeError = [](Thread*, const char* message, const char*, int) {
            g_error = message;
        };
        registerImageNatives(m_host->vm());
        // s_running must be set before installGameUI, since the hover refresh it registers reads
        // the running test through it.
        s_running = this;
        installGameUI(*m_host, refreshHover);
        // The font is made before any script runs, so scripts can embed its id through font(); a
        // failed load stops the test here.
        m_fontId = createFont(stringWithText("Mono"), 0);
        ASSERT_NE(m_fontId, 0);
    }

    void TearDown() override
    {
        // The UI is uninstalled before the host it was installed on is destroyed; the console,
        // hooks and event manager are then put back as they were before SetUp.
        uninstallGameUI();
        s_running = nullptr;
        m_host.reset();
        setDebugConsole(nullptr);
        m_console = nullptr;
        setLogHooks(m_savedHooks);
        setEventManager(nullptr);
        m_manager = nullptr;
        RenderWorld::TearDown();
    }

    void run(const std::string& text) { m_host->execText(text.c_str(), {.name = "test"}); }
    std::string font() const { return std::to_string(m_fontId); }
    GameImage* image(int32_t id) { return imageUI().find(id); }
    // Reads a script root variable by running a return of its name; a missing value gives 0, which
    // tests use as an id.
    int32_t global(const char* name)
    {
        GGMossyRef* value = m_host->execText((std::string("return ") + name).c_str(), {.name = "get"});
        return value ? value->intValue() : 0;
    }

    // The scene's side of the pointer: where it is and which buttons it
    // knows about.
    void hover(GGPoint at)
    {
        // Stored so a later refresh the UI asks for through refreshHover uses the same point.
        m_pointerAt = at;
        gameUI().refreshButtonHover(at, m_pointer);
    }
    void press(GGPoint at)
    {
        m_pointerAt = at;
        // Only a button under the point gets the press, and only then is it remembered as pressed;
        // a press on empty space leaves the pointer state alone.
        const int32_t button = gameUI().buttonAt(at);
        if (button != 0) {
            gameUI().sendButtonEvent(button, kButtonPressed, at, 1);
            m_pointer.pressed = button;
        }
    }
    void drag(GGPoint at)
    {
        m_pointerAt = at;
        // The first drag after a press turns the press into a capture: the pressed button gets an
        // exit reporting no buttons held, and hover and press are cleared. Every drag while
        // captured, the first included, then sends a drag event; a drag with nothing pressed or
        // captured sends nothing.
        if (m_pointer.captured == 0 && m_pointer.pressed != 0) {
            m_pointer.captured = m_pointer.pressed;
            gameUI().sendButtonEvent(m_pointer.captured, kButtonExited, at, 0);
            m_pointer.hovered = 0;
            m_pointer.pressed = 0;
        }
        if (m_pointer.captured != 0)
            gameUI().sendButtonEvent(m_pointer.captured, kButtonDragged, at, 1);
    }
    void release(GGPoint at, bool dragged)
    {
        m_pointerAt = at;
        // The press is forgotten either way. A capture ends with a release-after-drag sent to the
        // captured button wherever the pointer now is; otherwise a release not marked as dragged
        // clicks whatever button lies under the point, which need not be the one pressed.
        m_pointer.pressed = 0;
        if (m_pointer.captured != 0) {
            gameUI().sendButtonEvent(m_pointer.captured, kButtonReleasedAfterDrag, at, 1);
            m_pointer.captured = 0;
            return;
        }
        if (!dragged) {
            if (const int32_t button = gameUI().buttonAt(at))
                gameUI().sendButtonEvent(button, kButtonClicked, at, 1);
        }
    }

    std::unique_ptr<ScriptHost> m_host;
    GGRef<GGEventManager> m_manager;
    GGRef<GGDebugConsole> m_console;
    // Initialised when the fixture is built, before SetUp installs the warning hook, so it holds
    // the hooks to restore.
    GGLogHooks m_savedHooks = logHooks();
    int32_t m_fontId = 0;
    GGPoint m_pointerAt;
    // hovered, pressed and captured each hold a button id, or 0 for none.
    ButtonPointer m_pointer;

  private:
    // The UI calls back without a context, as it does the scene, so the
    // refresh finds the running test here.
    static void refreshHover() { gameUI().refreshButtonHover(s_running->m_pointerAt, s_running->m_pointer); }
    // Set in SetUp and cleared in TearDown; refreshHover may run only in between.
    static inline ImageNatives* s_running = nullptr;
};

// Each row gives the usage error, last warning and printed output it expects, empty where none.
// Wrong argument forms raise the native's usage text, and wrong counts get their own wording. A
// missing font, texture, frame or image warns and prints a 0 or null result instead of raising an
// error, and ids that name no image do nothing.
TEST_F(ImageNatives, FailuresReportTheirMessages)
{
    struct Case {
        const char* name;
        std::string script;
        std::string error;
        std::string warning;
        std::string out;
    };
    const std::string f = font();
    const Case cases[] = {
        {"CreateImageWithFourValues", "createImage(\"Props\", \"door\", point(1, 1), 4)",
         "createImage(sheet,image,point)", "", ""},
        {"CreateImageNameNotText", "createImage(5)", "createImage(sheet,image,point)", "", ""},
        {"ImageScaleWithThree", "imageScale(createImage(), 1, 2)",
         "imageScale(image, scale) | imageScale(image, point)", "", ""},
        {"ImageScaleWithText", "imageScale(createImage(), \"big\")",
         "imageScale(image, scale) | imageScale(image, point)", "", ""},
        {"ImageAtWithThree", "imageAt(createImage(), point(1, 1), 2)", "imageAt(image, pos)", "", ""},
        {"ImageAtWithoutAPosition", "imageAt(createImage(), 7)", "imageAt(image, pos)", "", ""},
        {"TextImageFontZero", "createTextImage(0, \"Hi\", 0)", "createTextImage(font, text, flags)", "", ""},
        {"TextImageCount", "createTextImage(1, \"Hi\")", "createTextImage passed 2 values, expected 3", "",
         ""},
        {"ButtonCount", "createButton(1, 2, 3)", "createButton passed 3 values, expected 4", "", ""},
        {"MoveWithoutPoints", "imageMoveFromTo(createImage(), 1, 1, 2, 3)",
         "imageMoveFromTo(image, type, time, from, to)", "", ""},
        {"ImageIdTable", "imageHide({ _id = 3 }, 1)",
         "image id is a table. Possible using an actor or object?", "", ""},
        {"ImageIdText", "imageHide(\"logo\", 1)", "image id must be an int.", "", ""},
        {"FrozenStateIsReadAsAnImageId", "imagePushPopFrozen(\"on\")", "image id must be an int.", "", ""},
        {"ParentCycle",
         "local a = createImage()\nlocal b = createImage()\nimageParentChild(a, b)\nimageParentChild(b, a)",
         "parent_image, child_image", "", ""},
        {"UnknownFont", "print(createTextImage(77, \"Hi\", 0))", "", "Can't load font 77", "0|"},
        {"TextNotAString", "print(createTextImage(" + f + ", 5, 0))", "", "", "0|"},
        {"MissingTexture", "print(createImage(\"nothing\"))", "", "Can't load image nothing", "0|"},
        {"MissingFrame", "print(createImage(\"Props\", \"window\"))", "", "Can't load image window", "0|"},
        {"SortMissingImage", "imageSort(5, 1)", "", "imageSort(): Can't find image 5", ""},
        {"SortKeyOfMissingImage", "print(imageSort(6))", "", "imageSort(): Can't find image 6", "(null)|"},
        {"UnknownIdsDoNothing", "imageHide(42, 1)\nimageAlpha(42, 0.5)\nprint(imageAt(42), deleteImage(42))",
         "", "", "(null)0|"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        g_out.clear();
        g_error.clear();
        g_warnings.clear();
        run(test.script);
        EXPECT_EQ(g_error, test.error);
        // Only the last warning of a row is compared.
        EXPECT_EQ(g_warnings.empty() ? "" : g_warnings.back(), test.warning);
        EXPECT_EQ(g_out, test.out);
        // Images from a row are cleared so ids and parents do not carry over to the next row.
        imageUI().clear();
    }
}

TEST_F(ImageNatives, ImageFormsFromSheetsFilesAndNothing)
{
    // Props:lamp names sheet and frame in one text and reaches the same frame as the pair form. No
    // sheet is named Extra exactly, and lamp2 is found in Extra1.
    run("byName <- createImage(\"Props:lamp\")\n"
        "byPair <- createImage(\"Props\", \"lamp\")\n"
        "placed <- createImage(\"Props\", \"door\", point(3, 4))\n"
        "continued <- createImage(\"Extra\", \"lamp2\")\n"
        "file <- createImage(\"plain.png\")\n"
        "empty <- createImage()\n"
        "print(imageSize(byName), imageSize(file), imageSize(empty), imageAt(placed))\n");
    EXPECT_EQ(g_error, "");
    EXPECT_EQ(g_out, "(16,8)(6,4)(0,0)(3,4)|");
    // node holds the drawable; isImage confirms each cast before any member is read.
    const auto* byName = static_cast<GGImage*>(image(global("byName"))->node.get());
    const auto* byPair = static_cast<GGImage*>(image(global("byPair"))->node.get());
    ASSERT_TRUE(isImage(byName));
    ASSERT_TRUE(isImage(byPair));
    EXPECT_EQ(byName->texture(), byPair->texture());
    EXPECT_EQ(byName->quadTexcoords(), byPair->quadTexcoords()) << "the same frame either way";
    const auto* continued = static_cast<GGImage*>(image(global("continued"))->node.get());
    ASSERT_TRUE(isImage(continued));
    EXPECT_EQ(continued->frameName()->view(), "lamp2");
    EXPECT_EQ(imageUI().images().front()->id, 1000000) << "ids start at the range's first";
}

TEST_F(ImageNatives, TextImagesTakeTheirFlagsAndText)
{
    // Replacing Hello with Ok resizes the image: two glyphs advancing 10 give 20 across, and the
    // line height gives 12.
    run("plain <- createTextImage(" + font() +
        ", \"Hello\", 0)\n"
        "shadowed <- createTextImage(" +
        font() +
        ", \"Hello\", 0x10400000)\n"
        "imageReplaceText(plain, \"Ok\")\n"
        "print(imageSize(plain))\n");
    EXPECT_EQ(g_error, "");
    EXPECT_EQ(g_out, "(20,12)|");
    const auto* plain = static_cast<GGTextSprite*>(image(global("plain"))->node.get());
    const auto* shadowed = static_cast<GGTextSprite*>(image(global("shadowed"))->node.get());
    ASSERT_TRUE(isTextSprite(plain));
    // A text image made with flags 0 holds 0x20000000, so the stored flags are not only what the
    // script passed.
    EXPECT_EQ(plain->flags(), 0x20000000u);
    EXPECT_EQ(plain->text()->view(), "Ok");
    EXPECT_EQ(plain->getColor().a, 1);

    // The drop shadow is one more copy of the text.
    graphicsContext().renderer().beginPass(nullptr);
    const size_t before = draws().size();
    image(global("plain"))->draw({1280, 720});
    const size_t plainDraws = draws().size() - before;
    image(global("shadowed"))->draw({1280, 720});
    EXPECT_EQ(draws().size() - before - plainDraws, plainDraws + 1);
}

TEST_F(ImageNatives, SettersChangeTheImageAndItsChildren)
{
    struct Case {
        const char* name;
        std::string script;
        std::string out;
    };
    // Each row starts from a cleared UI holding door a and lamp b. scale reports whole numbers,
    // and imageColor resets alpha to opaque. A scissor with a non-zero width turns on even at zero
    // height, and all zeros turn it off. b's sort key stays 0. Two pushes and one pop leave b
    // frozen as well as a. Deleting a's children removes b and keeps a.
    const Case cases[] = {
        {"PositionFromAPoint", "imageAt(a, point(5, 6))\nprint(imageAt(a))", "(5,6)|"},
        {"PositionFromAPointTable", "imageAt(a, { point = point(7, 8) })\nprint(imageAt(a))", "(7,8)|"},
        {"ScaleBoth", "imageScale(a, 2)\nprint(scale(a))", "2,2|"},
        {"ScaleFromAPoint", "imageScale(a, point(2, 3))\nprint(scale(a))", "2,3|"},
        {"AlphaReachesChildren",
         "imageParentChild(a, b)\nimageAlpha(a, 0.5)\nprint(alpha(a), \",\", alpha(b))", "0.5,0.5|"},
        {"ColorIsOpaque", "imageAlpha(a, 0.5)\nimageColor(a, 0x112233)\nprint(alpha(a))", "1|"},
        {"HideAndTouch", "imageHide(a, 1)\nimageTouchable(b, 0)\nprint(flags(a), flags(b))", "ht|"},
        {"ScissorOnAndOff",
         "imageScissor(a, 0, 0, 5, 0)\nprint(flags(a))\nimageScissor(a, 0, 0, 0, 0)\nprint(flags(a))",
         "s|-|"},
        {"SortKey", "imageSort(a, 7)\nprint(imageSort(a), imageSort(b))", "70|"},
        {"FrozenPushedTwicePoppedOnce",
         "imagePushPopFrozen(1)\nimagePushPopFrozen(1)\nimagePushPopFrozen(0)\nprint(frozen(a), frozen(b))",
         "11|"},
        {"DeleteReturnsZero", "print(deleteImage(a), imageAt(a))", "0(null)|"},
        {"DeleteChildren",
         "imageParentChild(a, b)\ndeleteImagesChildren(a)\nprint(imageAt(b), imageAt(a) != null)",
         "(null)1|"},
        {"RotateTurns", "imageRotate(a, 30)\nprint(rotation(a))", "30|"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        g_out.clear();
        g_error.clear();
        imageUI().clear();
        run("a <- createImage(\"Props:door\")\nb <- createImage(\"Props:lamp\")\n");
        // Read back by small natives of the test.
        static const NativeEntry readers[] = {
            {"scale", 1, 1,
             [](Thread& thread, int) {
                 // Each reader takes the id from its argument and returns 1 for the one value
                 // pushed, or -1 if the push fails.
                 const GameImage* image = imageUI().find(thread.argValue(-1).asInt());
                 const std::string text = std::to_string(static_cast<int>(image->scaleX)) + "," +
                                          std::to_string(static_cast<int>(image->scaleY));
                 return thread.pushString(text.c_str()) ? 1 : -1;
             }},
            {"alpha", 1, 1,
             [](Thread& thread, int) {
                 return thread.pushFloat(imageUI().find(thread.argValue(-1).asInt())->node->getAlpha()) ? 1
                                                                                                        : -1;
             }},
            {"flags", 1, 1,
             [](Thread& thread, int) {
                 const GameImage* image = imageUI().find(thread.argValue(-1).asInt());
                 std::string text = image->hidden ? "h" : "";
                 text += image->untouchable ? "t" : "";
                 text += image->scissorOn ? "s" : "";
                 // A dash stands for no flag set, so an empty result still prints.
                 text = text.empty() ? "-" : text;
                 return thread.pushString(text.c_str()) ? 1 : -1;
             }},
            {"frozen", 1, 1,
             [](Thread& thread, int) {
                 return thread.pushInt(imageUI().find(thread.argValue(-1).asInt())->frozen) ? 1 : -1;
             }},
            {"rotation", 1, 1,
             [](Thread& thread, int) {
                 return thread.pushFloat(imageUI().find(thread.argValue(-1).asInt())->rotation) ? 1 : -1;
             }},
        };
        // Registered again in every row; the table is static, so each pass registers the same
        // entries.
        m_host->vm().registerNatives(readers);
        run(test.script);
        EXPECT_EQ(g_error, "");
        EXPECT_EQ(g_out, test.out);
    }
}

TEST_F(ImageNatives, TweensRunOnTheEventManagerWithTheCurveFirst)
{
    run("a <- createImage(\"Props:door\")\n"
        "imageAlphaFromTo(a, 1, 2.0, 0, 1)\n"
        "imageMoveFromTo(a, 1, 1.0, point(0, 0), point(100, 50))\n"
        "imageScaleFromTo(a, 4.0, 1, 3)\n");
    EXPECT_EQ(g_error, "");
    GameImage& a = *image(global("a"));
    // The alpha and move tweens take a curve type before their time, and the scale tween has none.
    // After 0.5 s each lies on a straight line: alpha 0 to 1 over 2 s is 0.25, the move over 1 s
    // is halfway at (50,25), and scale 1 to 3 over 4 s is 1 + 2 x 0.125 = 1.25.
    m_manager->update(0.5f);
    EXPECT_FLOAT_EQ(a.node->getAlpha(), 0.25f);
    EXPECT_EQ(a.position, (GGPoint{50, 25}));
    EXPECT_FLOAT_EQ(a.scaleX, 1.25f);
    EXPECT_FLOAT_EQ(a.scaleY, 1.25f);
    // Deleting the image drops its tweens.
    imageUI().deleteImage(a.id);
    // motorCount counts the tweens the manager still runs.
    EXPECT_EQ(m_manager->motorCount(), 0);
}

TEST_F(ImageNatives, ButtonEventsArriveInTheOrderThePointerMakesThem)
{
    // a at (100, 100) and b at (110, 100): both 16 x 8, overlapping
    // between 102 and 108 across.
    run("log <- function(value, event, point, buttons) {\n"
        "    print(value, \":\", event, \"@\", point.x, \",\", point.y, \"/\", buttons, \" \")\n"
        "}\n"
        "a <- createImage(\"Props\", \"door\", point(100, 100))\n"
        "b <- createImage(\"Props\", \"lamp\", point(110, 100))\n"
        "buttonA <- createButton(\"A\", a, 0, log)\n"
        "buttonB <- createButton(\"B\", b, 0, log)\n");
    // Image positions are centres, so a spans 92 to 108 across and b 102 to 118; the log prints
    // the button's value, the event value, the point and the buttons held.
    ASSERT_EQ(g_error, "");
    struct Step {
        const char* name;
        std::function<void()> act;
        std::string out;
    };
    // The steps run in order and share the pointer state. Event values as printed: 1 enter, 2
    // move, 3 exit, 4 press, 5 click, 6 drag and 8 release after drag, matching what press, drag
    // and release send.
    const std::vector<Step> steps = {
        {"EnterA",
         [&] {
             hover({95, 100});
         },
         "A:1@95,100/0 |"},
        {"MoveOverA",
         [&] {
             hover({96, 101});
         },
         "A:2@96,101/0 |"},
        {"OverlapGoesToTheNewerB",
         [&] {
             // At 105 both images lie under the point; the newer b takes the hover, so a gets an
             // exit and then b an enter.
             hover({105, 100});
         },
         "A:3@105,100/0 |B:1@105,100/0 |"},
        {"BackToA",
         [&] {
             hover({95, 100});
         },
         "B:3@95,100/0 |A:1@95,100/0 |"},
        {"Press",
         [&] {
             // The press carries buttons 1 and goes to a, under the point.
             press({95, 100});
         },
         "A:4@95,100/1 |"},
        {"DragCancelsThePressThenDrags",
         [&] {
             // The first drag after the press ends it with an exit reporting no buttons, then
             // drags a from the same point.
             drag({120, 100});
         },
         "A:3@120,100/0 |A:6@120,100/1 |"},
        {"DragAgain",
         [&] {
             drag({130, 90});
         },
         "A:6@130,90/1 |"},
        {"ReleaseAfterDrag",
         [&] {
             release({130, 90}, true);
         },
         "A:8@130,90/1 |"},
        {"Click",
         [&] {
             // Nothing is pressed or captured now, so the release clicks b, the only button at
             // 115.
             release({115, 100}, false);
         },
         "B:5@115,100/1 |"},
        {"LeaveEverything",
         [&] {
             // Nothing is printed: the drag cleared the hover, so there is nothing to leave.
             hover({300, 300});
         },
         ""},
        {"EnterB",
         [&] {
             hover({115, 100});
         },
         "B:1@115,100/0 |"},
        {"LeaveB",
         [&] {
             hover({300, 300});
         },
         "B:3@300,300/0 |"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        g_out.clear();
        step.act();
        EXPECT_EQ(g_out, step.out);
        EXPECT_EQ(g_error, "");
    }
    // While A is pressed, moving onto B leaves A without entering B.
    hover({95, 100});
    press({95, 100});
    g_out.clear();
    hover({115, 100});
    EXPECT_EQ(g_out, "A:3@115,100/0 |");
    EXPECT_EQ(m_pointer.hovered, 0);
}

TEST_F(ImageNatives, ButtonsOnFrozenOrHiddenParentsDoNotReact)
{
    // findButtonAt returns the button's value, A, or null. The pushes and pop leave one freeze in
    // force, which hides the button from the search, as hiding its parent panel does.
    run("log <- function(value, event, point, buttons) { print(value, \":\", event, \" \") }\n"
        "panel <- createImage()\n"
        "a <- createImage(\"Props\", \"door\", point(100, 100))\n"
        "imageParentChild(panel, a)\n"
        "createButton(\"A\", a, panel, log)\n"
        "print(findButtonAt(point(100, 100)), \" \")\n"
        "imagePushPopFrozen(1)\nimagePushPopFrozen(1)\nimagePushPopFrozen(0)\n"
        "print(findButtonAt(point(100, 100)), \" \")\n"
        "imagePushPopFrozen(0)\nimageHide(panel, 1)\n"
        "print(findButtonAt(point(100, 100)), \" \")\n"
        "imageHide(panel, 0)\n"
        "print(findButtonAt(point(100, 100)))\n");
    EXPECT_EQ(g_error, "");
    EXPECT_EQ(g_out, "A |(null) |(null) |A|");
    g_out.clear();
    run("imageHide(panel, 1)");
    // With the parent hidden, moving onto the button sends no enter.
    hover({100, 100});
    EXPECT_EQ(g_out, "");
}

TEST_F(ImageNatives, CreatingAButtonUnderThePointerSendsItTheEnter)
{
    // The pointer is placed before the button exists; creating the button makes the UI refresh
    // hover through refreshHover, which finds the point here and sends the enter.
    m_pointerAt = {100, 100};
    run("log <- function(value, event, point, buttons) { print(value, \":\", event, \" \") }\n"
        "createButton(\"A\", createImage(\"Props\", \"door\", point(100, 100)), 0, log)\n");
    EXPECT_EQ(g_out, "A:1 |");
    EXPECT_NE(m_pointer.hovered, 0);
}

// Used to free the button, and the code and value it holds, while the code
// was still running.
TEST_F(ImageNatives, AButtonDeletedByItsOwnCodeLivesUntilTheCodeReturns)
{
    run("makeButton <- function(name) {\n"
        "    local image = createImage(\"Props\", \"door\", point(100, 100))\n"
        "    local tag = { name = name }\n"
        "    createButton(name, image, 0, function(value, event, point, buttons) {\n"
        "        deleteImage(image)\n"
        "        print(value, \" \", tag.name, \" \", findButtonAt(point), \" \", sizeof(\"x\" + value))\n"
        "    })\n"
        "}\n"
        "makeButton(\"Close\")\n");
    ASSERT_EQ(g_error, "");
    const int32_t button = gameUI().buttonAt({100, 100});
    ASSERT_NE(button, 0);
    // The callback deletes its own image, and the button with it, then still reads its value, the
    // captured tag and a string built from the value. The output shows both names intact, no
    // button at the point, and 6 for the length of xClose.
    gameUI().sendButtonEvent(button, kButtonClicked, {100, 100}, 1);
    EXPECT_EQ(g_error, "");
    EXPECT_EQ(g_out, "Close Close (null) 6|");
    // Once the callback returns, the button is gone from the UI as well.
    EXPECT_EQ(gameUI().buttonAt({100, 100}), 0);
    EXPECT_TRUE(imageUI().buttons().empty());
}

TEST_F(ImageNatives, ClearingEmptiesTheListsAndStartsTheIdsAgain)
{
    run("createImage()\ncreateButton(1, createImage(), 0, null)\n");
    // Two images exist, the lone one and the button's; the button sits in its own list.
    EXPECT_EQ(imageUI().images().size(), 2u);
    gameUI().clear();
    EXPECT_TRUE(imageUI().images().empty());
    EXPECT_TRUE(imageUI().buttons().empty());
    g_out.clear();
    // Ids restart from each range's first after the clear: the printed image is 1000000 and the
    // button 2000000.
    run("print(createImage(), \" \", createButton(1, createImage(), 0, null))");
    EXPECT_EQ(g_out, "1000000 2000000|");
}

} // namespace
