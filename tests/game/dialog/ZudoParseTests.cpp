// Parsing dialog scripts: each line pattern, code blocks, the if/else/endif
// labels, the once keys and the parse errors, read through the description
// `ggasset dialog` prints.
#include "core/GGLog.h"
#include "core/GGString.h"
#include "game/dialog/DialogReport.h"
#include "game/dialog/Zudo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds every reported error as one line of text, in order, so a test can compare the exact
// messages.
std::string gErrors;

// Installed as the error hook; it appends the text and a newline to gErrors.
int captureError(const char* text)
{
    gErrors += text;
    gErrors += '\n';
    return 1;
}

// The constructor saves the current log hooks, clears gErrors and routes errors into captureError.
// The destructor puts the saved hooks back, so other tests log normally.
class ZudoParse : public ::testing::Test {
  protected:
    ZudoParse() : m_savedHooks(logHooks())
    {
        gErrors.clear();
        GGLogHooks hooks;
        hooks.errorRaised = captureError;
        setLogHooks(hooks);
    }
    ~ZudoParse() override { setLogHooks(m_savedHooks); }

    // The description, or "refused" when the text does not parse.
    static std::string parsed(const char* text)
    {
        // adopt takes over the reference parse returns. The name "talk.zudo" shows up in error
        // messages and in the generated once keys.
        GGRef<Zudo> dialog = GGRef<Zudo>::adopt(Zudo::parse(text, stringWithText("talk.zudo")));
        return dialog ? describeDialog(*dialog) : "refused";
    }

    GGLogHooks m_savedHooks;
};

// Each row of the description gives the source line, a kind number, two arguments or '-', and any
// "if" conditions. Trailing "missing" lines name jump targets with no node, and "unreached" lines
// name nodes nothing jumps to. Once keys are a mark plus file name plus a count kept per mark: ?
// for once, & onceever, ^ temponce, # showonce, $ showonceever.
TEST_F(ZudoParse, EachLineKind)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"say", "  bob:  \"Hello, you.\"  ", "1 1 \"bob\" \"Hello, you.\"\n"},
        {"say with conditions", "bob: \"Hi\" [once] [ x > 1 ]",
         "1 1 \"bob\" \"Hi\" if \"?talk.zudo1\" \"x > 1\"\n"},
        {"say expression", "bob: $ name + \"!\" [showonce]",
         "1 2 \"bob\" \" name + \\\"!\\\"\" if \"#talk.zudo1\"\n"},
        {"one-letter actor is no say", "b: \"Hi\"", "refused"},
        {"choice opens a group and records the next line", "1 \"Yes\" -> yes\n2 \"No\" -> no [temponce]",
         "1 12 - -\n2 100 \"\\\"Yes\\\"\" \"yes\"\n3 101 \"\\\"No\\\"\" \"no\" if \"^talk.zudo1\"\n"
         "2 11 - -\nmissing 2 \"yes\"\nmissing 3 \"no\"\n"},
        {"blank line closes a choice group", "1 \"a\" -> exit\n\n2 \"b\" -> exit",
         "1 12 - -\n2 100 \"\\\"a\\\"\" \"exit\"\n2 11 - -\n3 12 - -\n4 101 \"\\\"b\\\"\" \"exit\"\n3 11 - "
         "-\n"},
        {"digit 0 parses", "0 \"never\" -> exit\n", "1 12 - -\n2 99 \"\\\"never\\\"\" \"exit\"\n2 11 - -\n"},
        {"node", "=== start ===\n== more==", "1 9 \"start\" -\n2 9 \"more\" -\nunreached \"more\"\n"},
        {"comments", "# a note\n  // another", ""},
        {"one-line code", "{ x <- 1 }\n-> next [onceever]",
         "1 8 \" x <- 1 \" -\n2 10 \"next\" - if \"&talk.zudo1\"\nmissing 2 \"next\"\n"},
        {"multi-line code block", "{ a <- 1\n  b <- 2\n  c <- 3 }", "1 8 \" a <- 1\\nb <- 2\\nc <- 3 \" -\n"},
        {"empty opening and closing lines", "{\n  a <- 1\n}", "1 8 \"a <- 1\\n\" -\n"},
        {"one-line block with a condition opens a block", "{ a <- 1 } [once]\n}",
         "1 8 \" a <- 1 } [once]\\n\" -\n"},
        {"jump, override, shutup", "-> next [showonceever]\noverride out\nshutup [debug]",
         "1 10 \"next\" - if \"$talk.zudo1\"\n2 17 \"out\" -\n3 14 - - if \"debug\"\n"
         "missing 1 \"next\"\nmissing 2 \"out\"\n"},
        {"parrot no becomes off", "parrot NO\nparrot yes", "1 15 \"off\" -\n2 15 \"yes\" -\n"},
        {"pause, limit with a tab, waitfor", "pause 1.5\nlimit\t3\nwaitfor bob",
         "1 5 \"1.5\" -\n2 16 \"3\" -\n3 7 \"bob\" -\n"},
        {"if, else, endif", "if [x]\nbob: \"a\"\nelse\nbob: \"b\"\nendif",
         "1 19 \"if_label_0\" - if \"x\"\n2 1 \"bob\" \"a\"\n3 10 \"if_label_1\" -\n3 9 \"if_label_0\" -\n"
         "4 1 \"bob\" \"b\"\n5 9 \"if_label_1\" -\n"},
        {"once keys number each kind in file order",
         "bob: \"a\" [once] [onceever]\nbob: \"b\" [once] [temponce]\nbob: \"c\" [showonce]",
         "1 1 \"bob\" \"a\" if \"?talk.zudo1\" \"&talk.zudo1\"\n2 1 \"bob\" \"b\" if \"?talk.zudo2\" "
         "\"^talk.zudo1\"\n3 1 \"bob\" \"c\" if \"#talk.zudo1\"\n"},
        {"carriage returns end lines", "bob: \"a\"\r\nbob: \"b\"\rbob: \"c\"",
         "1 1 \"bob\" \"a\"\n2 1 \"bob\" \"b\"\n3 1 \"bob\" \"c\"\n"},
        {"a choice group open at the end still closes", "1 \"a\" -> exit",
         "1 12 - -\n2 100 \"\\\"a\\\"\" \"exit\"\n1 11 - -\n"},
    };
    for (const Case& c : cases) {
        // Errors are cleared for each case but not checked here; the refused case relies only on
        // the "refused" result.
        gErrors.clear();
        EXPECT_EQ(parsed(c.text), c.expected) << c.name;
    }
}

TEST_F(ZudoParse, ErrorsNameFileAndLine)
{
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"node named exit", "=start=\n== exit ==", "Dialog talk.zudo(2): Node can't be named 'exit'.\n"},
        {"else without if", "bob: \"a\"\nelse", "talk.zudo(2) If/Else/Endif mismatch\n"},
        {"endif without if", "endif", "talk.zudo(1) If/Else/Endif mismatch.\n"},
        {"unknown line", "=start=\nbob says hi", "talk.zudo(2) Syntax error.\n"},
        {"code block left open", "=start=\n{ a <- 1\nb <- 2", "talk.zudo(2) Code block is not closed.\n"},
        {"if left open", "if [a]\nbob: \"x\"\nelse\nbob: \"y\"", "talk.zudo(3) If has no endif.\n"},
    };
    for (const Case& c : cases) {
        gErrors.clear();
        EXPECT_EQ(parsed(c.text), "refused") << c.name;
        EXPECT_EQ(gErrors, c.error) << c.name;
    }
}

// "init" and "start" are not reported even though nothing jumps to them. "shop" is reached from
// the choice, and "start" from the jump, so only "lost" is listed.
TEST_F(ZudoParse, NodesThatNothingReaches)
{
    EXPECT_EQ(
        parsed("=init=\n=start=\n1 \"a\" -> shop\n\n=shop=\n-> start\n=lost=\n"),
        "1 9 \"init\" -\n2 9 \"start\" -\n3 12 - -\n4 100 \"\\\"a\\\"\" \"shop\"\n4 11 - -\n5 9 \"shop\" -\n"
        "6 10 \"start\" -\n7 9 \"lost\" -\nunreached \"lost\"\n");
}

} // namespace
