// Running dialogs on a bare script host: callbacks and speech are recorded as
// lines of text, dialog files are written to a scratch folder, and the test
// plays the scene (steps once a frame, ends spoken lines, moves the clock).
#include "app/GGSettings.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGString.h"
#include "game/GameState.h"
#include "game/dialog/ZudoDialogs.h"
#include "game/natives/GameStateNatives.h"
#include "script/host/ScriptHost.h"
#include "script/lib/MossyThreadLibrary.h"
#include "world/Entity.h"
#include "world/Room.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace Mossy;

// The one transcript that every recorder appends to: the error hook, script print and runtime
// errors, speech and the scene double. It is a global because the hooks and handlers set here are
// captureless. take() empties it, so each expectation sees only what came after the one before.
std::string gOut;

// Installed as the log's errorRaised hook. It writes "error TEXT" as one line and returns 1 for
// every text.
int captureError(const char* text)
{
    gOut += "error ";
    gOut += text;
    gOut += '\n';
    return 1;
}

// Lines start at once and stay until the test ends them.
class SpeechRecorder final : public WorldServices {
  public:
    // Records "say NAME: TEXT" and returns true so the line counts as started; the int and float
    // arguments are not used.
    bool startLine(Entity& actor, int32_t, GGString* text, float) override
    {
        gOut += "say " + std::string(actor.name->text()) + ": " + text->text() + "\n";
        return true;
    }
    // Writes one "stop NAME" per actor whose lines are ended, as shutup and stopSpeech produce for
    // bob and sam.
    void stopLines(Entity& actor) override { gOut += "stop " + std::string(actor.name->text()) + "\n"; }
    WorldSettings settings() override { return {}; }
    // Feeds DialogServices' default gameTime, which the world-answers test checks by setting clock
    // to 7.5.
    double now() override { return clock; }
    GGPoint screenSize() override { return {1280, 720}; }

    double clock = 0;
};

// Script versions of the callbacks the dialog runs. Each prints its name and arguments so the
// transcript shows their order, and who() prints an actor table's _key, or "null" for a missing
// actor, as in "_startZudo sam null". Tests may redefine _addZudoChoice and _endZudoChoices
// through run() to act in the middle of a step.
constexpr const char* kCallbacks = R"(
function who(e) {
    if (e == null) { return "null" }
    return e._key
}
function _startZudo(a, b) { print("_startZudo ", who(a), " ", who(b)) }
function _endZudo() { print("_endZudo") }
function _beginZudoChoices() { print("_beginZudoChoices") }
function _addZudoChoice(i, text, label) { print("_addZudoChoice ", i, " ", text, " ", label) }
function _showZudoChoices() { print("_showZudoChoices") }
function _endZudoChoices() { print("_endZudoChoices") }
)";

class ZudoRun : public ::testing::Test {
  protected:
    // The order matters. World state is reset before actors are made, and the scratch folder goes
    // on the search path so "talk" finds talk.zudo. The print and error handlers are set before
    // kCallbacks runs, the actors' tables need the host, and installDialogs comes last, once the
    // room and speech are in place. m_savedHooks keeps the earlier log hooks for the destructor.
    ZudoRun() : m_host(0), m_savedHooks(logHooks())
    {
        // gOut outlives each test, so leftovers from the previous test are dropped here.
        gOut.clear();
        resetRooms();
        resetEntities();
        resetGameState();
        // One scratch folder serves every test; write() overwrites a file of the same name.
        m_dir = std::filesystem::path(::testing::TempDir()) / "zudo_run";
        std::filesystem::create_directories(m_dir);
        resetSearchPaths();
        addSearchPath(m_dir.c_str());
        setWorldServices(&m_speech);
        GGLogHooks hooks;
        hooks.errorRaised = captureError;
        setLogHooks(hooks);
        m_host.vm().handlers().print = [](const char* text) { gOut += text; };
        // A failed script call becomes "script error MESSAGE"; start failures show up here as
        // "startZudo failed.".
        m_host.vm().handlers().runtimeError = [](Thread*, const char* message, const char*, int) {
            gOut += "script error ";
            gOut += message;
            gOut += '\n';
        };
        // The thread library gives dialog code blocks breaktime, which the waits test advances
        // with updateThreads.
        registerThreadLibrary(m_host.vm());
        registerGameStateNatives(m_host.vm());
        run(kCallbacks);
        m_bob = makeActor("bob");
        m_sam = makeActor("sam");
        // Both stand in the room on screen: only actors there speak.
        m_room = Room::defineRoom(stringWithText("Void"));
        setCurrentRoom(m_room);
        m_room->addActor(m_bob);
        m_room->addActor(m_sam);
        installDialogs();
    }
    // Dialogs are removed first. Each actor's hold on its script table is then dropped while
    // m_host, which is destroyed only after this body, still exists. World services and the saved
    // log hooks are put back so later tests see neither this recorder nor this hook.
    ~ZudoRun() override
    {
        removeGameDialogs();
        for (Entity* actor : {m_bob, m_sam})
            actor->table = Held();
        resetRooms();
        resetEntities();
        resetGameState();
        setWorldServices(nullptr);
        setLogHooks(m_savedHooks);
        resetSearchPaths();
    }

    // The scene's side of a dialog: the test's clock, run state and debug
    // switch; speech is left to the world's answer.
    class SceneDouble final : public DialogServices {
      public:
        // The double reads the fixture's fields on each call, so a test can change m_time,
        // m_halted or m_debug after the dialogs are installed.
        explicit SceneDouble(ZudoRun& test) : m_test(test) {}
        // pause waits on this value: with "pause 2", an m_time of 1.5 holds the dialog and 2 lets
        // it on.
        double gameTime() override { return m_test.m_time; }
        bool halted() override { return m_test.m_halted; }
        // A runtime error in a dialog lands here as "halt FILE LINE", e.g. "halt e.zudo 2".
        // m_halted then stays true until a test clears it, and the next frame ends the dialog.
        void halt(const char* file, int32_t line) override
        {
            gOut += "halt " + std::string(file) + " " + std::to_string(line) + "\n";
            m_test.m_halted = true;
        }
        // Every successful start writes "endHover" before "_startZudo".
        void endHover() override { gOut += "endHover\n"; }
        bool debugOn() override { return m_test.m_debug; }

      private:
        ZudoRun& m_test;
    };

    // Makes a new double on each call; a test that resets the game state calls it again to bring
    // the dialogs back.
    void installDialogs() { installGameDialogs(m_host, std::make_unique<SceneDouble>(*this)); }

    // Builds a global script table named after the actor and keeps the returned table as the
    // entity's table; for id 3 the code is "bob <- { _id = 3, _key = "bob" }\nreturn bob". _key is
    // what who() prints, and a table without _id, such as {}, is refused as "Entity not found on
    // stack.".
    Entity* makeActor(const char* name)
    {
        Entity* actor = Entity::createActorEntity(stringWithText(name), nullptr);
        const std::string code = std::string(name) + " <- { _id = " + std::to_string(actor->id) +
                                 ", _key = \"" + name + "\" }\nreturn " + name;
        actor->table = Held(m_host.execText(code.c_str(), {.name = "setup"})->value());
        return actor;
    }

    void run(const char* text) { m_host.execText(text, {.name = "test"}); }
    // Binary mode keeps each "\n" as written. The file is NAME.zudo in the scratch folder, found
    // by name through the search path.
    void write(const char* name, const char* text)
    {
        std::ofstream(m_dir / (std::string(name) + ".zudo"), std::ios::binary) << text;
    }
    // bob and sam are the two actors in every start. "file:node" starts at that node, and a bare
    // file name starts at =start=, after =init= on the file's first start. Returns startZudo's
    // success.
    bool start(const char* fileAndNode) { return startZudo(m_bob, m_sam, stringWithText(fileAndNode)); }
    // One frame of the scene's dialog step.
    void frame()
    {
        // A nonzero step result means the dialog ran past its last command, so the scene calls
        // endZudo, which runs _endZudo. No step is taken when no dialog runs.
        if (zudoRunning() && stepZudo() != 0)
            endZudo();
    }
    // The scene ends every line on show.
    void endLines()
    {
        // Only actors still talking are told their line ended, as a scene would when a shown line
        // finishes.
        for (Entity* actor : {m_bob, m_sam}) {
            if (actor->talking)
                actor->lineEnded();
        }
    }
    // Returns what was recorded and leaves gOut empty.
    std::string take() { return std::exchange(gOut, std::string()); }

    ScriptHost m_host;
    GGLogHooks m_savedHooks;
    std::filesystem::path m_dir;
    SpeechRecorder m_speech;
    Entity* m_bob = nullptr;
    Entity* m_sam = nullptr;
    Room* m_room = nullptr;
    // The game time the double reports; tests move it by hand.
    double m_time = 0;
    bool m_halted = false;
    bool m_debug = false;
};

TEST_F(ZudoRun, LinesWaitForSpeechAndTheDialogEndsAtTheLastCommand)
{
    // "$" makes the rest of the line an expression, so sam says the joined "Hi, Bob.".
    write("talk", "=start=\nbob: \"Hello.\"\nsam: $ \"Hi, \" + \"Bob.\"\nbob: \"Bye.\"\n");
    ASSERT_TRUE(start("talk"));
    // Starting runs the first command at once, so bob's line shows before any frame.
    EXPECT_EQ(take(), "endHover\n_startZudo bob sam\nsay bob: Hello.\n");
    frame();
    // bob is still talking, so the step waits and records nothing.
    EXPECT_EQ(take(), "");
    endLines();
    frame();
    EXPECT_EQ(take(), "say sam: Hi, Bob.\n");
    EXPECT_TRUE(zudoRunning());
    endLines();
    // The last line starts and the step runs past the end in the same frame.
    frame();
    EXPECT_EQ(take(), "say bob: Bye.\n_endZudo\n");
    EXPECT_FALSE(zudoRunning());
}

// A dialog's lines follow sayLine's rule: an actor outside the room on
// screen says nothing, not even the parrot of a pick, and the dialog runs on.
TEST_F(ZudoRun, OnlyActorsInTheRoomOnScreenSayTheirLines)
{
    // bob picks "Pick" and speaks it as the parrot, then node next runs; sam's "Three." is an
    // expression line.
    write("apart", "=start=\nsam: \"One.\"\nbob: \"Two.\"\n1 \"Pick\" -> next\n\n"
                   "=next=\nsam: $ \"Three.\"\nbob: \"Four.\"\n");
    struct Case {
        const char* name;
        Entity* away;
        const char* said;
    };
    // With sam away, only bob's three lines remain. With bob away, his lines and the parrot vanish
    // and sam's two remain.
    const Case cases[] = {
        {"both here", nullptr,
         "say sam: One.\nsay bob: Two.\nsay bob: Pick\nsay sam: Three.\nsay bob: Four.\n"},
        {"sam elsewhere", m_sam, "say bob: Two.\nsay bob: Pick\nsay bob: Four.\n"},
        {"bob elsewhere", m_bob, "say sam: One.\nsay sam: Three.\n"},
    };
    for (const Case& c : cases) {
        // The away actor is taken out before the start and put back at the end of the case, so
        // every case starts with both actors in the room.
        if (c.away)
            m_room->removeActor(c.away);
        ASSERT_TRUE(start("apart")) << c.name;
        // Ten frames bound the run, so a dialog that never ends fails the check below instead of
        // looping. Choice 0 is taken as soon as the choices are shown.
        for (int frames = 0; frames < 10 && zudoRunning(); ++frames) {
            if (gOut.ends_with("_showZudoChoices\n"))
                zudoChoice(0);
            endLines();
            frame();
        }
        EXPECT_FALSE(zudoRunning()) << c.name;
        std::string said;
        // Only "say" lines are kept, so callback output stays out of the comparison.
        std::istringstream lines(take());
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("say "))
                said += line + "\n";
        }
        EXPECT_EQ(said, c.said) << c.name;
        if (c.away)
            m_room->addActor(c.away);
    }
}

TEST_F(ZudoRun, PauseCodeThreadAndWaitForActorHoldTheDialog)
{
    // The file waits in turn on game time (pause 2), on a code block's thread (breaktime(1), then
    // a print) and on bob's walking.
    write("waits", "=start=\npause 2\n{ breaktime(1)\nprint(\"code done\") }\nwaitfor bob\nbob: \"Done.\"\n");
    ASSERT_TRUE(start("waits"));
    take();
    m_time = 1.5;
    frame();
    EXPECT_EQ(take(), "");
    // The pause is over at 2, but the code block's thread has only begun its breaktime, so nothing
    // prints yet.
    m_time = 2;
    frame();
    EXPECT_EQ(take(), "");
    // breaktime counts the host's thread time, not m_time. 0.5 leaves it waiting, and 0.6 more
    // brings the total to 1.1, past 1, so "code done" prints during updateThreads itself, without
    // a frame.
    m_host.updateThreads(0.5f);
    frame();
    EXPECT_EQ(take(), "");
    m_host.updateThreads(0.6f);
    EXPECT_EQ(take(), "code done\n");
    // While bob walks, waitfor bob holds the dialog across frames.
    m_bob->walking = true;
    frame();
    frame();
    EXPECT_EQ(take(), "");
    m_bob->walking = false;
    // Once bob stops, one frame passes with no output, and the next says the line and ends the
    // dialog.
    frame();
    EXPECT_EQ(take(), "");
    frame();
    EXPECT_EQ(take(), "say bob: Done.\n_endZudo\n");
}

TEST_F(ZudoRun, ChoicesOfferTheFirstOfEachDigitAndNeverDigitZero)
{
    // flag is 0, so the first digit-1 choice fails its condition.
    run("flag <- 0");
    write("pick", "=start=\n"
                  "1 \"One\" -> one [flag == 1]\n"
                  "1 \"Uno\" -> one\n"
                  "0 \"Zero\" -> one\n"
                  "2 \"Two\" -> exit\n"
                  "1 \"Eins\" -> one\n"
                  "\n"
                  "=one=\nbob: \"Picked one.\"\n");
    ASSERT_TRUE(start("pick"));
    // Digit 1 offers "Uno", the first of its lines that passes; the later "Eins" is dropped as a
    // second digit 1, and digit 0 is never offered. Offered choices are numbered from 0 in file
    // order, so "Two" is 1.
    EXPECT_EQ(take(), "endHover\n_startZudo bob sam\n_beginZudoChoices\n_addZudoChoice 0 Uno one\n"
                      "_addZudoChoice 1 Two exit\n_showZudoChoices\n");
    frame();
    EXPECT_EQ(take(), "");
    // Both indexes lie outside the two offered choices, so each returns -1 and does nothing.
    run("print(zudoChoice(2), \" \", zudoChoice(-1))");
    EXPECT_EQ(take(), "-1 -1\n");
    run("print(zudoChoice(0))");
    // zudoChoice(0) does its work before returning: bob parrots "Uno" and the choices end, then
    // the print shows 0.
    EXPECT_EQ(take(), "say bob: Uno\n_endZudoChoices\n0\n");
    endLines();
    frame();
    // Node one runs in the next frame, and its single line ends the dialog in that same frame.
    EXPECT_EQ(take(), "say bob: Picked one.\n_endZudo\n");
}

TEST_F(ZudoRun, AGroupWithNothingToOfferShowsNothingAndRunsOn)
{
    // Both choices fail their [0] condition. The group still begins, but nothing is added or
    // shown, no end-of-choices callback runs, and the next line runs in the same step.
    write("none", "=start=\n1 \"a\" -> exit [0]\n2 \"b\" -> exit [0]\n\nbob: \"Nothing to say.\"\n");
    ASSERT_TRUE(start("none"));
    EXPECT_EQ(take(),
              "endHover\n_startZudo bob sam\n_beginZudoChoices\nsay bob: Nothing to say.\n_endZudo\n");
}

TEST_F(ZudoRun, PickingExitOrJumpingToExitFinishes)
{
    // parrot off keeps the pick silent. Node jump leads straight to exit, so "never" is not said.
    write("leave", "=start=\nparrot off\n1 \"Bye\" -> exit\n\n=jump=\n-> exit\nbob: \"never\"\n");
    ASSERT_TRUE(start("leave"));
    // parrot takes its frame.
    frame();
    EXPECT_EQ(
        take(),
        "endHover\n_startZudo bob sam\n_beginZudoChoices\n_addZudoChoice 0 Bye exit\n_showZudoChoices\n");
    // Picking a choice that leads to exit ends the choices and the dialog inside the call.
    EXPECT_EQ(zudoChoice(0), 0);
    EXPECT_EQ(take(), "_endZudoChoices\n_endZudo\n");
    EXPECT_FALSE(zudoRunning());
    // Starting at node jump ends the dialog during the start.
    ASSERT_TRUE(start("leave:jump"));
    EXPECT_EQ(take(), "endHover\n_startZudo bob sam\n_endZudo\n");
    EXPECT_FALSE(zudoRunning());
}

// Each start of the dialog file is one visit: which lines and choices the
// once kinds let through, visit after visit.
TEST_F(ZudoRun, OnceKindsAcrossRestarts)
{
    write("once", "=start=\n"
                  "bob: \"once\" [once]\n"
                  "bob: \"onceever\" [onceever]\n"
                  "bob: \"temponce\" [temponce]\n"
                  "1 \"showonce\" -> exit [showonce]\n"
                  "2 \"chosen once\" -> exit [once]\n"
                  "3 \"always\" -> exit\n"
                  "\n");
    // Runs one visit: frames until the choices show, then a check in fixed order of which lines
    // and choices appeared. A choice entry matches the tail " TEXT LABEL" of an _addZudoChoice
    // line. PICK is then chosen and what it prints is dropped.
    const auto visit = [&](int pick) {
        EXPECT_TRUE(start("once"));
        while (zudoRunning() && !gOut.ends_with("_showZudoChoices\n")) {
            endLines();
            frame();
        }
        std::string seen;
        for (const char* line : {"say bob: once\n", "say bob: onceever\n", "say bob: temponce\n",
                                 " showonce exit\n", " chosen once exit\n", " always exit\n"}) {
            if (gOut.find(line) != std::string::npos)
                seen += line[0] == ' ' ? std::string("choice:") + (line + 1) : std::string(line + 9);
        }
        take();
        zudoChoice(pick);
        endLines();
        take();
        return seen;
    };
    // The first visit picks index 2, "always", so "chosen once" is offered but not picked.
    EXPECT_EQ(
        visit(2),
        "once\nonceever\ntemponce\nchoice:showonce exit\nchoice:chosen once exit\nchoice:always exit\n");
    // Shown once: gone. Offered but not picked: still there. temponce: the
    // file was loaded again.
    EXPECT_EQ(visit(0), "temponce\nchoice:chosen once exit\nchoice:always exit\n");
    // The second visit's pick 0 chose "chosen once", the first choice offered then, so the third
    // visit no longer offers it.
    EXPECT_EQ(visit(0), "temponce\nchoice:always exit\n");
}

TEST_F(ZudoRun, DebugBeforeOncePassesEveryTimeWithDebuggingOn)
{
    // With debugging on, each of three visits says the [debug] [once] line.
    m_debug = true;
    write("debug", "=start=\nbob: \"debug line\" [debug] [once]\n");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(start("debug"));
        EXPECT_NE(take().find("say bob: debug line\n"), std::string::npos) << "visit " << i;
        endLines();
        frame();
    }
    m_debug = false;
    // Once debugging is off, the line is not said.
    ASSERT_TRUE(start("debug"));
    EXPECT_EQ(take().find("say bob"), std::string::npos);
}

TEST_F(ZudoRun, InitRunsOncePerProgramStartAndAloneWhenAskedFor)
{
    // =init= runs its code, then -> exit ends it, and the start goes on to =start= in the same
    // call.
    write("meet", "=init=\n{ print(\"init ran\") }\n-> exit\n=start=\nbob: \"Hello.\"\n");
    ASSERT_TRUE(start("meet"));
    EXPECT_EQ(take(), "init ran\nendHover\n_startZudo bob sam\nsay bob: Hello.\n_endZudo\n");
    endLines();
    // The second start skips =init=.
    ASSERT_TRUE(start("meet"));
    EXPECT_EQ(take(), "endHover\n_startZudo bob sam\nsay bob: Hello.\n_endZudo\n");
    endLines();
    // Asking for node init runs it alone: it prints, but there is no endHover and no callback, and
    // no dialog is left running.
    ASSERT_TRUE(start("meet:init"));
    EXPECT_EQ(take(), "init ran\n");
    EXPECT_FALSE(zudoRunning());
}

TEST_F(ZudoRun, AGameStateResetForgetsOnceKeysAndStartedFiles)
{
    write("meet", "=init=\n{ print(\"init ran\") }\n-> exit\n=start=\nbob: \"Hello.\" [once]\n");
    // What the first start of the file prints: init plus the [once] line.
    const char* firstVisit = "init ran\nendHover\n_startZudo bob sam\nsay bob: Hello.\n_endZudo\n";
    ASSERT_TRUE(start("meet"));
    EXPECT_EQ(take(), firstVisit);
    endLines();
    ASSERT_TRUE(start("meet"));
    // On the second visit the once line is gone and init does not run.
    EXPECT_EQ(take(), "endHover\n_startZudo bob sam\n_endZudo\n");
    resetGameState();
    EXPECT_FALSE(start("meet")) << "the reset removed the dialogs";
    // After reinstalling, init runs and the once line is said again, so the reset forgot both.
    installDialogs();
    ASSERT_TRUE(start("meet"));
    EXPECT_EQ(take(), firstVisit);
}

TEST_F(ZudoRun, StartFailures)
{
    write("short", "=start=\nsam: \"x\"\nwaitfor sam\n");
    write("broken", "=start=\nwhat is this\n");
    struct Case {
        const char* start;
        const char* out;
    } cases[] = {
        {"startZudo(bob, sam, \"absent\")",
         "error File 'absent.zudo' not found.\nscript error startZudo failed.\n"},
        {"startZudo(bob, null, \"short:nowhere\")",
         "error Dialog Node 'nowhere' not found.\nscript error startZudo failed.\n"},
        {"startZudo(bob, sam, \"broken\")",
         "error broken.zudo(2) Syntax error.\nscript error startZudo failed.\n"},
        {"startZudo(bob, sam, 5)", "script error startZudo(entity,entity,filename)\n"},
        {"startZudo({}, sam, \"short\")", "script error Entity not found on stack.\n"},
        {"print(startZudo(sam, null, \"short\"))", "endHover\n_startZudo sam null\nsay sam: x\n1\n"},
    };
    // Each dialog failure writes its own error through the log hook, then fails the script call
    // with "startZudo failed.". A non-string file name or a table without _id fails the native's
    // argument reading instead, with only a script error. The last case succeeds with a null
    // second actor and prints the 1 that startZudo returns.
    for (const Case& c : cases) {
        run(c.start);
        EXPECT_EQ(take(), c.out) << c.start;
    }
}

TEST_F(ZudoRun, RunTimeErrorsHaltAtTheDialogLineAndEndIt)
{
    struct Case {
        const char* text;
        const char* out;
    } cases[] = {
        {"=start=\nnobody: \"x\"\n", "error e.zudo(2) Actor 'nobody' not found.\nhalt e.zudo 2\n"},
        {"=start=\n-> nowhere\n", "error e.zudo(2) Node 'nowhere' not found.\nhalt e.zudo 2\n"},
        {"=start=\nbob: \"x\" [ ) ]\n", "error e.zudo(2) Exec error.\nhalt e.zudo 2\n"},
    };
    for (const Case& c : cases) {
        m_halted = false;
        write("e", c.text);
        // Compile errors from the bad condition print nothing; the checked message reaches gOut
        // through the log hook as "Exec error.".
        m_host.vm().handlers().compileError = [](const char*, const char*, int) {};
        ASSERT_TRUE(start("e"));
        const std::string out = take();
        EXPECT_NE(out.find(c.out), std::string::npos) << c.text << "\n" << out;
        EXPECT_EQ(out.find("say"), std::string::npos) << c.text;
        // A halted dialog still counts as running; the next frame only ends it, with "_endZudo".
        EXPECT_TRUE(zudoRunning());
        frame();
        EXPECT_EQ(take(), "_endZudo\n") << c.text;
    }
}

// Callbacks and code run inside a step may end the dialog or start another.
TEST_F(ZudoRun, ScriptsThatEndOrReplaceTheDialogMidStep)
{
    // The redefined _addZudoChoice ends the dialog while the first choice is being added. There is
    // no second add, no show and no end of choices, and "never" is not said.
    write("other", "=start=\nsam: \"Other dialog.\"\nwaitfor sam\n");
    write("ends", "=start=\n1 \"a\" -> exit\n2 \"b\" -> exit\n\nbob: \"never\"\n");
    run("function _addZudoChoice(i, text, label) { print(\"add \", i)\n endZudo() }");
    ASSERT_TRUE(start("ends"));
    EXPECT_EQ(take(), "endHover\n_startZudo bob sam\n_beginZudoChoices\nadd 0\n_endZudo\n");
    EXPECT_FALSE(zudoRunning());

    write("swaps", "=start=\n{ startZudo(sam, null, \"other\") }\nbob: \"never\"\n");
    // The code block starts "other" from inside the step. The replaced dialog gets no _endZudo,
    // and its bob line is not said.
    ASSERT_TRUE(start("swaps"));
    EXPECT_EQ(take(),
              "endHover\n_startZudo bob sam\nendHover\n_startZudo sam null\nsay sam: Other dialog.\n");
    ASSERT_TRUE(zudoRunning());
    endLines();
    // Within two frames after sam's line ends, "other" runs past its waitfor and ends.
    frame();
    frame();
    EXPECT_EQ(take(), "_endZudo\n");

    write("picks", "=start=\n1 \"a\" -> next\n\n=next=\nbob: \"after\"\n");
    // _addZudoChoice goes back to printing only. _endZudoChoices now ends this dialog and starts
    // "other" while the choice is being made.
    run("function _addZudoChoice(i, text, label) { print(\"add \", i) }\n"
        "function _endZudoChoices() { endZudo()\n startZudo(sam, null, \"other\") }");
    ASSERT_TRUE(start("picks"));
    take();
    EXPECT_EQ(zudoChoice(0), 0);
    // The parrot's line holds the new dialog's first line; the old dialog
    // says nothing more.
    EXPECT_EQ(take(), "say bob: a\n_endZudo\nendHover\n_startZudo sam null\n");
    EXPECT_TRUE(zudoRunning());
    endLines();
    frame();
    EXPECT_EQ(take(), "say sam: Other dialog.\n");
}

TEST_F(ZudoRun, IfElseAndShutup)
{
    // mood is 1, so the else branch runs.
    run("mood <- 1");
    write("cond",
          "=start=\nif [mood == 2]\nbob: \"sad\"\nelse\nbob: \"glad\"\nendif\nshutup\nsam: \"next\"\n");
    ASSERT_TRUE(start("cond"));
    // shutup does not wait for the line before it: it ends it.
    EXPECT_EQ(take(), "endHover\n_startZudo bob sam\nsay bob: glad\nstop bob\nstop sam\n");
    EXPECT_EQ(m_bob->talking, 0);
    frame();
    // The step after shutup says sam's line, which as the last command also ends the dialog in
    // that frame.
    EXPECT_EQ(take(), "say sam: next\n_endZudo\n");
}

// A scene that overrides none of the services still runs dialogs on what
// the world knows: speech is any entity talking and stopping it stops every
// entity, the clock is the world's, nothing halts, and "debug" is the
// setting's debug level.
TEST_F(ZudoRun, TheWorldAnswersWhatTheSceneLeavesOut)
{
    // A bare DialogServices overrides nothing, so each answer comes from the world and its
    // services.
    DialogServices world;
    EXPECT_FALSE(world.speechActive());
    write("talk", "=start=\nbob: \"Hello.\"\n");
    ASSERT_TRUE(start("talk"));
    take();
    EXPECT_TRUE(world.speechActive());
    // Stopping speech stops every entity, not just the talker, so sam gets a "stop" too.
    world.stopSpeech();
    EXPECT_EQ(take(), "stop bob\nstop sam\n");
    EXPECT_FALSE(world.speechActive());

    m_speech.clock = 7.5;
    EXPECT_EQ(world.gameTime(), 7.5);
    // With no world services the clock reads 0.
    setWorldServices(nullptr);
    EXPECT_EQ(world.gameTime(), 0);
    setWorldServices(&m_speech);

    EXPECT_FALSE(world.halted());
    // settings() is shared, so the level is put back after the loop.
    const int32_t savedLevel = settings().debugLevel;
    for (const int32_t level : {0, 1, 2}) {
        settings().debugLevel = level;
        // Levels 1 and 2 both count as debugging on.
        EXPECT_EQ(world.debugOn(), level != 0) << "debug level " << level;
    }
    settings().debugLevel = savedLevel;
}

TEST_F(ZudoRun, ChoiceNativesWithoutADialog)
{
    // With no dialog running, zudoChoice returns -1 and endZudo raises no error and runs no
    // _endZudo, so "ok" still prints.
    run("print(zudoChoice(0))\nendZudo()\nprint(\"ok\")");
    EXPECT_EQ(take(), "-1\nok\n");
}

} // namespace
