// The debug console: the open-line rules of print and write, echo, line
// sprites through a stand-in font layer, scrolling, key editing and history
// navigation, the built-in commands with their history rules, buttons, the
// history file, and the script debugger's commands.
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGRef.h"
#include "core/GGShellHooks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kKeyF1 = 0x4000003A;
// A modifier outside the paste bits, and one of them.
constexpr int kShift = 0x1;
constexpr int kCommand = 0x100;

// The font layer stand-in: fonts that remember their name and size, and
// sprites that keep their text and colour so tests can read them back.
class FakeSprite final : public GGConsoleTextSprite {
  public:
    // Copies the text into a std::string, so a test can still read it after the console's string
    // has changed or gone.
    void setText(const GGString* text) override { this->text = text->view(); }
    std::string text;
    // Holds the colour given when the sprite was made; the input-sprite check compares it with
    // GGColor{1, 0, 0, 1}.
    GGColor colour;
};

class FakeFont final : public GGConsoleFont {
  public:
    GGConsoleTextSprite* makeTextSprite(const GGString* text, GGColor colour) override
    {
        // The sprite is handed back through madeByFactory, the same way loadFont hands back its
        // fonts.
        FakeSprite* sprite = madeByFactory(new FakeSprite);
        sprite->text = text ? text->view() : "<none>";
        sprite->colour = colour;
        return sprite;
    }
};

struct FakeFonts {
    // Each successful load adds one "name:size" entry. The list is static so the captureless
    // lambda below can reach it, and SetUp clears it before every test.
    static inline std::vector<std::string> loaded;

    static GGConsoleFontHooks hooks()
    {
        GGConsoleFontHooks hooks;
        hooks.loadFont = [](const char* name, int size) -> GGConsoleFont* {
            // "missing.ttf" makes the load fail without adding an entry to loaded, which is what
            // AFontThatDoesNotLoadLeavesLinesWithoutSprites depends on.
            if (std::string(name) == "missing.ttf")
                return nullptr;
            loaded.push_back(std::string(name) + ":" + std::to_string(size));
            return madeByFactory(new FakeFont);
        };
        return hooks;
    }
};

// The script layer stand-in: records every snippet and answers whether it
// gave a result.
struct FakeScripts {
    // Each snippet passed to execText is recorded in call order, so a case can compare the exact
    // list.
    static inline std::vector<std::string> ran;
    // execText returns this value. Setting it to false makes a debugger case take its "no result"
    // path.
    static inline bool result = true;
    // Counts calls to toggleTraceCounter. The "_trace" debugger command is expected to change it.
    static inline int traceCounterFlips = 0;
    // Each call to toggleTracing flips this flag and returns the new value. Starting from false,
    // the first "trace" gets true and prints "Tracing ON".
    static inline bool tracing = false;

    // Puts all four statics back to their starting values, so cases in a loop do not see each
    // other's snippets or trace state.
    static void reset()
    {
        ran.clear();
        result = true;
        traceCounterFlips = 0;
        tracing = false;
    }
    static GGConsoleScriptHooks hooks()
    {
        GGConsoleScriptHooks hooks;
        hooks.execText = [](const char* text) {
            ran.emplace_back(text);
            return result;
        };
        hooks.toggleTraceCounter = [] { ++traceCounterFlips; };
        hooks.toggleTracing = [] { return tracing = !tracing; };
        return hooks;
    }
};

class DebugConsoleTest : public testing::Test {
  protected:
    // The data directory and both hook sets are installed before the console is made and
    // initialised. The console is then registered globally, so debuggerCommand output reaches
    // m_console.
    void SetUp() override
    {
        // ASSERT stops SetUp if the scratch folder could not be made, so no test writes history or
        // log files anywhere else.
        ASSERT_TRUE(m_folder.made());
        setDataDirectoryPath(m_folder.path().c_str());
        FakeFonts::loaded.clear();
        FakeScripts::reset();
        setConsoleFontHooks(FakeFonts::hooks());
        setConsoleScriptHooks(FakeScripts::hooks());
        m_console = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
        m_console->initialise();
        // Registering the console lets free functions such as debuggerCommand print into
        // m_console. ShowHideAndTraceSwitchTheDebugTools reads its "Tracing" lines from here.
        setDebugConsole(m_console.get());
    }
    void TearDown() override
    {
        // Undoes every global that SetUp or a test touched. Watch slots and debug windows are also
        // global, so they are cleared too and cannot leak into the next test.
        setDebugConsole(nullptr);
        setConsoleFontHooks({});
        setConsoleScriptHooks({});
        setShellHooks({});
        // Resets the height changed by MaxLinesFollowTheScreenHeight. The other font tests expect
        // 34 lines at size 20, and 720 / 20 = 36.
        setConsoleScreenHeight(720);
        for (GGWatchSlot& slot : watchSlots())
            slot = {};
        for (int window = 0; window < static_cast<int>(GGDebugWindow::Count); ++window)
            setDebugWindowVisible(static_cast<GGDebugWindow>(window), false);
        setDataDirectoryPath(nullptr);
    }

    // Casts every element to ConsoleLine, so it relies on lines() holding only ConsoleLine
    // objects.
    std::vector<std::string> lineTexts() const
    {
        std::vector<std::string> texts;
        for (GGObject* line : *m_console->lines())
            texts.emplace_back(static_cast<ConsoleLine*>(line)->text()->view());
        return texts;
    }
    // Lines as "level:text".
    std::vector<std::string> leveledLines() const
    {
        std::vector<std::string> texts;
        for (GGObject* line : *m_console->lines()) {
            const auto* consoleLine = static_cast<ConsoleLine*>(line);
            texts.push_back(std::to_string(consoleLine->level()) + ":" +
                            std::string(consoleLine->text()->view()));
        }
        return texts;
    }
    // Returns history entries oldest first, in the order they were appended or loaded.
    std::vector<std::string> historyTexts() const
    {
        std::vector<std::string> texts;
        for (GGObject* entry : *m_console->history())
            texts.emplace_back(asString(entry)->view());
        return texts;
    }
    std::string inputText() const
    {
        // A console with no input string reads as "", so an empty command line compares equal to
        // "".
        return m_console->input() ? std::string(m_console->input()->view()) : "";
    }
    std::vector<std::string> spriteTexts() const
    {
        std::vector<std::string> texts;
        // Walks the sprite list from first to last. The cast holds because every sprite here comes
        // from FakeFont.
        for (GGListNode* node = m_console->lineSprites()->first(); node; node = node->next)
            texts.push_back(static_cast<FakeSprite*>(node->element.get())->text);
        return texts;
    }

    void type(const std::string& text)
    {
        // Sends each character as its own key with no modifiers, the same way a user types.
        for (char c : text)
            m_console->handleKey(c, 0);
    }
    void enter(const std::string& text)
    {
        type(text);
        // Return runs the typed line through the built-in commands or the command handler, and
        // clears the input.
        m_console->handleKey(kConsoleKeyReturn, 0);
    }
    void useCommandRecorder()
    {
        s_commands.clear();
        // The handler is a captureless lambda, which is why the recorded commands live in the
        // static s_commands.
        m_console->setCommandHandler([](GGString* text) { s_commands.emplace_back(text->view()); });
    }
    // Files land in the scratch folder, which SetUp made the data directory. That is where
    // loadHistory and the log command read from.
    void writeFile(const char* name, std::string_view text) const { m_folder.put(name, text); }

    static inline std::vector<std::string> s_commands;
    ScratchFolder m_folder;
    GGRef<GGDebugConsole> m_console;
};

enum class Op { Print, Write, Clear };

struct StreamCase {
    const char* name;
    // The operations run in order against a console that starts out empty.
    std::vector<std::pair<Op, const char*>> steps;
    std::vector<std::string> expected;
    // Whether write left a line unfinished, so the next print or write would continue it.
    bool lineOpen;
};

TEST_F(DebugConsoleTest, PrintAndWriteFollowTheOpenLineRules)
{
    // Trace of FinalBreakAddsNoEmptyLine: "a\r\nb\r\n" closes "a" and then "b", with no empty
    // third line. The later "c" then starts a new line and leaves it open, giving a, b, c.
    const StreamCase cases[] = {
        {"WriteContinuesAnOpenLine", {{Op::Write, "abc"}, {Op::Write, "def\n"}}, {"abcdef"}, false},
        {"WriteWithBreaksClosesTheLine", {{Op::Write, "a\nb"}, {Op::Print, "c"}}, {"a", "b", "c"}, false},
        {"PrintAddsEveryLine", {{Op::Print, "a\nb"}}, {"a", "b"}, false},
        {"PrintContinuesAnOpenLine", {{Op::Write, "abc"}, {Op::Print, "def"}}, {"abcdef"}, false},
        {"WriteWithoutBreakStaysOpen", {{Op::Write, "abc"}}, {"abc"}, true},
        {"ContinuationAfterClearStartsALine",
         {{Op::Write, "abc"}, {Op::Clear, ""}, {Op::Write, "def"}},
         {"def"},
         true},
        {"EmptyPrintIsOneEmptyLine", {{Op::Print, ""}}, {""}, false},
        {"FinalBreakAddsNoEmptyLine", {{Op::Write, "a\r\nb\r\n"}, {Op::Write, "c"}}, {"a", "b", "c"}, true},
        {"TextAfterAFinalBreakIsANewLine", {{Op::Write, "abc\n"}, {Op::Write, "d"}}, {"abc", "d"}, true},
    };
    for (const StreamCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The print between the two clears closes any line the previous case left open. Each case
        // therefore starts with no lines and no open line.
        m_console->clear();
        m_console->print(0, "");
        m_console->clear();
        for (const auto& [op, text] : test.steps) {
            if (op == Op::Print)
                m_console->print(0, "%s", text);
            else if (op == Op::Write)
                m_console->write(0, "%s", text);
            else
                m_console->clear();
        }
        EXPECT_EQ(lineTexts(), test.expected);
        // Checked separately from the texts, because an open and a closed line both show as the
        // same text.
        EXPECT_EQ(m_console->lineOpen(), test.lineOpen);
    }
}

TEST_F(DebugConsoleTest, EchoCopiesOnlyTheNewestFinishedLine)
{
    // Only the echoed text after the closing bracket is matched, so the part before it does not
    // matter.
    m_console->setEcho(true);
    testing::internal::CaptureStderr();
    m_console->print(0, "first\nsecond");
    m_console->write(0, "open");
    const std::string afterOpen = testing::internal::GetCapturedStderr();
    // Of "first\nsecond", only the newest finished line is echoed. The open "open" is held back
    // until a later write finishes it.
    EXPECT_THAT(afterOpen, testing::HasSubstr("]  second\r\n"));
    EXPECT_THAT(afterOpen, testing::Not(testing::HasSubstr("first")));
    EXPECT_THAT(afterOpen, testing::Not(testing::HasSubstr("open")));

    testing::internal::CaptureStderr();
    // Finishing the open line echoes the whole joined text "open line", not just the added part.
    m_console->write(0, " line\n");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("]  open line\r\n"));
}

TEST_F(DebugConsoleTest, LevelOverrideReplacesTheGivenLevel)
{
    // This line is printed before the override, so it keeps level 1.
    m_console->print(1, "plain");
    m_console->setLevelOverride(2);
    // With the override set to 2, the given level 3 is ignored.
    m_console->print(3, "forced");
    EXPECT_EQ(leveledLines(), (std::vector<std::string>{"1:plain", "2:forced"}));
}

TEST_F(DebugConsoleTest, NothingIsRecordedBeforeTheConsoleIsReady)
{
    // This console is never initialised. print and write are dropped, and handleKey reports the
    // key as not handled.
    const GGRef<GGDebugConsole> fresh = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
    fresh->print(0, "early");
    fresh->write(0, "early");
    EXPECT_EQ(fresh->lines()->count(), 0);
    EXPECT_FALSE(fresh->handleKey('a', 0));
}

TEST_F(DebugConsoleTest, SpritesFollowTheNewestLinesThatFitTheScreen)
{
    // setFont returns 0 on success and loads the font once through the font hook.
    ASSERT_EQ(m_console->setFont("DroidSansMono.ttf", 20), 0);
    EXPECT_EQ(FakeFonts::loaded, std::vector<std::string>{"DroidSansMono.ttf:20"});
    EXPECT_EQ(m_console->maxLines(), 34);
    const auto* input = static_cast<FakeSprite*>(m_console->inputSprite());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->colour, (GGColor{1, 0, 0, 1}));

    for (int i = 0; i < 40; ++i)
        m_console->print(0, "line %d", i);
    const std::vector<std::string> sprites = spriteTexts();
    ASSERT_EQ(sprites.size(), 34u);
    EXPECT_EQ(sprites.front(), "line 6");
    EXPECT_EQ(sprites.back(), "line 39");
    EXPECT_EQ(m_console->scrollPosition(), 6);

    // Two writes to one open line update the last sprite in place, so it shows "growing" and not
    // two separate sprites.
    m_console->write(0, "grow");
    m_console->write(0, "ing");
    EXPECT_EQ(spriteTexts().back(), "growing");
}

TEST_F(DebugConsoleTest, MaxLinesFollowTheScreenHeight)
{
    // 1080 / 16 = 67, two more than the expected 65, just as 720 / 20 = 36 is two more than 34.
    setConsoleScreenHeight(1080);
    ASSERT_EQ(m_console->setFont("DroidSansMono.ttf", 16), 0);
    EXPECT_EQ(m_console->maxLines(), 65);
}

TEST_F(DebugConsoleTest, AFontThatDoesNotLoadLeavesLinesWithoutSprites)
{
    // Both a failed load and a size of 0 return -1 and leave no font.
    EXPECT_EQ(m_console->setFont("missing.ttf", 20), -1);
    EXPECT_EQ(m_console->setFont("DroidSansMono.ttf", 0), -1);
    EXPECT_EQ(m_console->font(), nullptr);
    // Lines are still stored without a font; only the sprites are missing.
    m_console->print(0, "still kept");
    EXPECT_EQ(lineTexts(), std::vector<std::string>{"still kept"});
    EXPECT_EQ(m_console->lineSprites()->count(), 0);
}

struct ScrollCase {
    const char* name;
    std::vector<int> steps;
    int expected;
};

TEST_F(DebugConsoleTest, ScrollStaysWithinTheLines)
{
    ASSERT_EQ(m_console->setFont("DroidSansMono.ttf", 20), 0);
    // 50 lines with 34 visible put the last page at 50 - 34 = 16.
    for (int i = 0; i < 50; ++i)
        m_console->print(0, "line %d", i);
    // Traces from 16: -14 gives 2, then -5 clamps to 0. -16 gives 0, then +100 clamps to 16. -10
    // gives 6, then +3 gives 9.
    const ScrollCase cases[] = {
        {"NewLinesScrollToTheBottom", {}, 16},
        {"AboveTheTopStopsAtZero", {-14, -5}, 0},
        {"PastTheBottomStopsAtTheLastPage", {-16, 100}, 16},
        {"WithinRangeMoves", {-10, 3}, 9},
    };
    for (const ScrollCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Scrolling by 100 clamps at the bottom, so every case starts from 16.
        m_console->scroll(100);
        for (int step : test.steps)
            m_console->scroll(step);
        EXPECT_EQ(m_console->scrollPosition(), test.expected);
    }
}

TEST_F(DebugConsoleTest, KeysEditTheCommandLine)
{
    ASSERT_EQ(m_console->setFont("DroidSansMono.ttf", 20), 0);
    // The clipboard hook supplies the text for the Command+v paste. kShift is outside the paste
    // bits, so the shifted v is typed as a letter.
    setShellHooks({.clipboardText = [] { return stringWithText("pasted"); }});

    // Trace: "abcv", then Backspace leaves "abc". Left followed by the shifted v must give "abv".
    // Command+v appends "pasted". F1 and Delete together take off one character.
    type("abcv");
    m_console->handleKey(kConsoleKeyBackspace, 0);
    m_console->handleKey(kConsoleKeyLeft, 0);
    m_console->handleKey('v', kShift);
    EXPECT_EQ(inputText(), "abv");
    m_console->handleKey('v', kCommand);
    EXPECT_EQ(inputText(), "abvpasted");
    m_console->handleKey(kKeyF1, 0);
    m_console->handleKey(kConsoleKeyDelete, 0);
    EXPECT_EQ(inputText(), "abvpaste");
    // The input sprite shows the line behind a "> " prompt and ends with an underscore.
    EXPECT_EQ(static_cast<FakeSprite*>(m_console->inputSprite())->text, "> abvpaste_");
}

TEST_F(DebugConsoleTest, EnteringTheSameCommandTwiceStoresItOnce)
{
    useCommandRecorder();
    // The second identical entry adds nothing to history, but the handler still runs both times.
    enter("look");
    enter("look");
    EXPECT_EQ(historyTexts(), std::vector<std::string>{"look"});
    EXPECT_EQ(s_commands, (std::vector<std::string>{"look", "look"}));
    EXPECT_EQ(inputText(), "");
}

struct HistoryCase {
    const char* name;
    const char* typed;
    std::vector<std::string> history;
    std::vector<std::string> ran;
    // Lines expected after the command, as "level:text".
    std::vector<std::string> printed;
};

TEST_F(DebugConsoleTest, BuiltInCommandsKeepTheHistoryRules)
{
    // History is a, b before each case. "!2" reruns b and stores it. An index of 0, 9, or 3 (the
    // entry being added) runs and stores nothing. "h" is not stored. "log" is stored.
    const HistoryCase cases[] = {
        {"RerunRunsTheEntryAgain", "!2", {"a", "b", "b"}, {"b"}, {}},
        {"RerunAcceptsTrailingBlanks", "!1  ", {"a", "b", "a"}, {"a"}, {}},
        {"RerunOutOfRangeRunsNothing", "!9", {"a", "b"}, {}, {}},
        {"RerunOfZeroRunsNothing", "!0", {"a", "b"}, {}, {}},
        {"RerunOfItselfStopsTheChain", "!3", {"a", "b"}, {}, {}},
        {"HistoryListsTheEntriesWithoutItself", "h", {"a", "b"}, {}, {"0:1: a", "0:2: b"}},
        {"HistoryLongForm", "history ", {"a", "b"}, {}, {"0:1: a", "0:2: b"}},
        {"LogWithoutAFile", "log", {"a", "b", "log"}, {}, {"1:Log file is empty."}},
        {"OtherTextGoesToTheHandler", "look at me", {"a", "b", "look at me"}, {"look at me"}, {}},
    };
    for (const HistoryCase& test : cases) {
        SCOPED_TRACE(test.name);
        // History and recorded commands are rebuilt per case. The "a" and "b" runs and their lines
        // are then cleared, so only the typed command's effects are checked.
        m_console->history()->removeAll();
        useCommandRecorder();
        enter("a");
        enter("b");
        s_commands.clear();
        m_console->clear();
        enter(test.typed);
        EXPECT_EQ(historyTexts(), test.history);
        EXPECT_EQ(s_commands, test.ran);
        EXPECT_EQ(leveledLines(), test.printed);
    }
}

TEST_F(DebugConsoleTest, RerunOfARerunEntryIsRefused)
{
    useCommandRecorder();
    // The history file is a "history = [...]" line holding a list of strings.
    writeFile("DebugHistory.json", "history = [\"a\", \"!1\"]\n");
    m_console->loadHistory();
    // "!2" points at "!1", itself a rerun, so nothing runs and nothing is added.
    enter("!2");
    EXPECT_EQ(historyTexts(), (std::vector<std::string>{"a", "!1"}));
    EXPECT_TRUE(s_commands.empty());
}

TEST_F(DebugConsoleTest, LogPrintsTheLogFileLines)
{
    // Each "\r\n" line of Log.txt becomes one level-0 console line, with the break removed.
    writeFile("Log.txt", "[01/02/25 10:00:00] one\r\n[01/02/25 10:00:01] two\r\n");
    // runCommand is called directly, skipping key handling and history.
    m_console->runCommand(stringWithText("log"));
    EXPECT_EQ(leveledLines(),
              (std::vector<std::string>{"0:[01/02/25 10:00:00] one", "0:[01/02/25 10:00:01] two"}));
}

TEST_F(DebugConsoleTest, ClearCommandEmptiesTheLines)
{
    m_console->print(0, "gone");
    // Trailing blanks after "clear" still match the command.
    m_console->runCommand(stringWithText("clear  "));
    EXPECT_EQ(m_console->lines()->count(), 0);
}

TEST_F(DebugConsoleTest, QuitEndsTheProcessWhereverItEndsTheLine)
{
    // EXPECT_EXIT runs the command in a child process. "quit" as the last word before the trailing
    // blanks ends that process with EXIT_SUCCESS.
    EXPECT_EXIT(m_console->runCommand(stringWithText("please quit  ")), testing::ExitedWithCode(EXIT_SUCCESS),
                testing::_);
}

TEST_F(DebugConsoleTest, HelpListsTheBuiltInCommands)
{
    // Only consoleCommandHandler makes "?" print the help lines, all at level 0.
    m_console->setCommandHandler(consoleCommandHandler);
    m_console->runCommand(stringWithText("?"));
    EXPECT_EQ(leveledLines(), (std::vector<std::string>{"0:Help:", "0:  h|history", "0:  clear", "0:  quit",
                                                        "0:  ![0-9]", "0:  ?"}));
}

struct NavigationStep {
    int key;
    // The input line expected after pressing key.
    const char* input;
};

TEST_F(DebugConsoleTest, UpAndDownWalkTheHistory)
{
    writeFile("DebugHistory.json", "history = [\"a\", \"b\", \"c\"]\n");
    m_console->loadHistory();
    // After loading three entries, the position is the last index, 2.
    EXPECT_EQ(m_console->historyPosition(), 2);
    ASSERT_EQ(m_console->setFont("DroidSansMono.ttf", 20), 0);
    useCommandRecorder();

    // Right after start-up Up shows nothing and Down shows the second entry.
    const NavigationStep afterStartUp[] = {
        {kConsoleKeyUp, ""}, {kConsoleKeyDown, "b"}, {kConsoleKeyDown, "c"}, {kConsoleKeyDown, "c"}};
    for (const NavigationStep& step : afterStartUp) {
        m_console->handleKey(step.key, 0);
        EXPECT_EQ(inputText(), step.input);
    }
    // Clears the recalled "c" before typing "x". Any extra presses act on an empty line.
    for (size_t i = 0; i < 3; ++i)
        m_console->handleKey(kConsoleKeyBackspace, 0);

    enter("x");
    // History is now a, b, c, x. Up walks back to "a" and stays there, and Down from "c" returns
    // to "x".
    const NavigationStep afterEntering[] = {
        {kConsoleKeyUp, "x"}, {kConsoleKeyUp, "c"}, {kConsoleKeyDown, "x"}, {kConsoleKeyUp, "c"},
        {kConsoleKeyUp, "b"}, {kConsoleKeyUp, "a"}, {kConsoleKeyUp, "a"},
    };
    for (const NavigationStep& step : afterEntering) {
        m_console->handleKey(step.key, 0);
        EXPECT_EQ(inputText(), step.input);
    }
}

TEST_F(DebugConsoleTest, HistorySurvivesARestart)
{
    // The entries cover quotes, a rerun, an empty string and "//", all of which must survive the
    // file unchanged.
    const std::vector<std::string> entries = {"look", "12", "say \"hi\" to me", "!2", "", "a = b // c"};
    for (const std::string& entry : entries)
        m_console->history()->append(stringWithText(entry.c_str()));
    m_console->saveHistory();

    // A new console that was never initialised can still load the saved file.
    const GGRef<GGDebugConsole> restarted = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
    restarted->loadHistory();
    std::vector<std::string> loaded;
    for (GGObject* entry : *restarted->history())
        loaded.emplace_back(asString(entry)->view());
    EXPECT_EQ(loaded, entries);
    // Six entries put the position at the last index, 5.
    EXPECT_EQ(restarted->historyPosition(), 5);
}

TEST_F(DebugConsoleTest, AMissingOrBadHistoryFileLeavesTheHistory)
{
    const std::pair<const char*, const char*> files[] = {
        {"NoFile", nullptr},
        {"NoHistoryKey", "other = [\"x\"]\n"},
        {"HistoryIsNotAnArray", "history = \"x\"\n"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        // The file is removed first, so the NoFile case really has no file.
        std::filesystem::remove(m_folder.file("DebugHistory.json"));
        if (text)
            writeFile("DebugHistory.json", text);
        m_console->history()->removeAll();
        // The history that loadHistory is expected to leave in place when the file is missing or
        // unusable.
        m_console->history()->append(stringWithText("kept"));
        m_console->loadHistory();
        EXPECT_EQ(historyTexts(), std::vector<std::string>{"kept"});
    }
}

TEST_F(DebugConsoleTest, ButtonsFillTenSlots)
{
    // Slots are numbered 1 to 10 on return. An eleventh button gets 0 and is not stored.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(m_console->addButton(0xFF8000, stringWithText("go"), emptyString()), i);
    EXPECT_EQ(m_console->addButton(0, stringWithText("more"), emptyString()), 0);
    // button() is indexed from 0. 0xFF8000 becomes one colour channel per byte, 255, 128 and 0,
    // each divided by 255, with alpha 1.
    EXPECT_EQ(m_console->button(0).colour, (GGColor{1, 128.0f / 255, 0, 1}));
    EXPECT_EQ(m_console->button(9).firstText->view(), "go");
}

struct DebuggerCase {
    const char* name;
    const char* text;
    bool scriptResult;
    std::vector<std::string> ran;
    std::vector<std::string> warnings;
};

TEST_F(DebugConsoleTest, DebuggerCommandsReachTheScriptLayer)
{
    // print, p and exec take only the second word; "!" runs everything after it. A false script
    // result warns "Unknown: <word>". Text with a call runs without a warning. An empty first word
    // does nothing.
    const DebuggerCase cases[] = {
        {"PrintDumpsTheSecondWord", "print hero.x extra", true, {"dumpvar(hero.x)"}, {}},
        {"ShortPrint", "p hero", true, {"dumpvar(hero)"}, {}},
        {"PrintWithoutResultWarns", "print nothing", false, {"dumpvar(nothing)"}, {"Unknown: nothing"}},
        {"PrintWithoutWordDoesNothing", "print", true, {}, {}},
        {"ExecRunsTheSecondWord", "exec go()", true, {"go()"}, {}},
        {"BangRunsTheWholeRest", "!a = 1 + 2", true, {"a = 1 + 2"}, {}},
        {"ExecWithoutResultWarns", "!bad", false, {"bad"}, {"Unknown: bad"}},
        {"AtWatchesAName", "@hp", true, {"watchvar(hp,0)"}, {}},
        {"WatchWithoutResultWarns", "watch nope", false, {"watchvar(nope,0)"}, {"Unknown: nope"}},
        {"CallLikeTextRuns", "reset(1)", false, {"reset(1)"}, {}},
        {"UnknownWordWarns", "jump now", true, {}, {"Unknown: jump"}},
        {"CaseMatters", "PRINT x", true, {}, {"Unknown: PRINT"}},
        {"LeadingBlankGivesAnEmptyWord", " print x", true, {}, {}},
        {"ShowUnknownWindowWarns", "show bogus", true, {}, {"Unknown debug window: bogus"}},
    };
    for (const DebuggerCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A capture per case keeps warnings from leaking between cases.
        LogCapture capture;
        FakeScripts::reset();
        FakeScripts::result = test.scriptResult;
        // Watch slots are global, so a watch from an earlier case cannot change this case's
        // outcome.
        for (GGWatchSlot& slot : watchSlots())
            slot = {};
        debuggerCommand(stringWithText(test.text));
        EXPECT_EQ(FakeScripts::ran, test.ran);
        EXPECT_EQ(capture.warnings(), test.warnings);
    }
}

TEST_F(DebugConsoleTest, UnknownConsoleTextGoesToTheDebugger)
{
    LogCapture capture;
    m_console->setCommandHandler(consoleCommandHandler);
    // Text the console does not know is passed to the debugger. Its warning is both logged and
    // printed as a level-1 line.
    enter("wave");
    EXPECT_EQ(capture.warnings(), std::vector<std::string>{"Unknown: wave"});
    EXPECT_EQ(leveledLines(), std::vector<std::string>{"1:Unknown: wave"});
}

TEST_F(DebugConsoleTest, WatchesReuseTheSlotOfTheSameText)
{
    // Call-like watch text fills a slot marked as an expression and runs no script. Repeating
    // "f(x)" reuses slot 0 instead of taking a new one.
    debuggerCommand(stringWithText("watch f(x)"));
    debuggerCommand(stringWithText("watch g(x)"));
    debuggerCommand(stringWithText("watch f(x)"));
    EXPECT_TRUE(FakeScripts::ran.empty());
    const auto slots = watchSlots();
    EXPECT_TRUE(slots[0].used && slots[0].expression);
    EXPECT_EQ(slots[0].name->view(), "f(x)");
    EXPECT_EQ(slots[1].name->view(), "g(x)");
    EXPECT_FALSE(slots[2].used);

    // Slots 0 and 1 are taken, so a(), b() and c() go to slots 2, 3 and 4.
    for (const char* text : {"watch a()", "watch b()", "watch c()", "watch d()"})
        debuggerCommand(stringWithText(text));
    EXPECT_EQ(slots[4].name->view(), "c()");
    EXPECT_TRUE(FakeScripts::ran.empty());
}

TEST_F(DebugConsoleTest, ShowHideAndTraceSwitchTheDebugTools)
{
    // "performace" is the word the command accepts for the Performance window; hide takes the same
    // word.
    debuggerCommand(stringWithText("show performace"));
    EXPECT_TRUE(debugWindowVisible(GGDebugWindow::Performance));
    debuggerCommand(stringWithText("hide performace"));
    EXPECT_FALSE(debugWindowVisible(GGDebugWindow::Performance));

    // "_trace" flips the trace counter through its hook and prints nothing.
    debuggerCommand(stringWithText("_trace"));
    EXPECT_EQ(FakeScripts::traceCounterFlips, 1);
    debuggerCommand(stringWithText("trace"));
    debuggerCommand(stringWithText("trace"));
    // With no script hooks, "trace" still prints a line, reporting tracing as OFF.
    setConsoleScriptHooks({});
    debuggerCommand(stringWithText("trace"));
    EXPECT_EQ(leveledLines(), (std::vector<std::string>{"0:Tracing ON", "0:Tracing OFF", "0:Tracing OFF"}));

    // The debugger's "clear" empties the registered console's lines.
    debuggerCommand(stringWithText("clear"));
    EXPECT_EQ(m_console->lines()->count(), 0);
}

} // namespace
