// The debug console's lines, key handling, commands and history, and the
// script debugger's commands it hands unknown text to. The command patterns
// are searched, not anchored, so any line ending in a command word runs it.
#include "core/GGDebugConsole.h"

#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGFormat.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGRegEx.h"
#include "core/GGShellHooks.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Formatted text is cut to one less than this, 9999 characters.
constexpr size_t kConsoleBufferSize = 10000;
// Used for the line count until setConsoleScreenHeight is called; only setFont reads it.
constexpr int kDefaultScreenHeight = 720;

// Only with kConsolePasteModifiers held does this key paste; on its own it types a v.
constexpr int kKeyPaste = 'v';

constexpr GGColor kWhite{1, 1, 1, 1};
constexpr GGColor kInputColour{1, 0, 0, 1};

enum class CommandPattern { Rerun, History, Clear, Log, Quit, Help, Count };

// Tried in CommandPattern order; the static_assert below keeps the two lists the same length.
constexpr const char* kCommandPatterns[] = {
    "!([0-9]+)\\s*$", "h(istory)?\\s*$", "clear\\s*$", "log\\s*$", "quit\\s*$", "\\?\\s*$",
};
static_assert(std::size(kCommandPatterns) == static_cast<size_t>(CommandPattern::Count));

constexpr const char* kHelpLines[] = {"Help:", "  h|history", "  clear", "  quit", "  ![0-9]", "  ?"};

// The debug tool's window names as typed after "show" and "hide".
struct DebugWindowName {
    std::string_view name;
    GGDebugWindow window;
};
// Names are compared exactly, so each must be typed as spelled here.
constexpr DebugWindowName kDebugWindowNames[] = {
    {"console", GGDebugWindow::Console},         {"sounds", GGDebugWindow::Sounds},
    {"textures", GGDebugWindow::Textures},       {"performace", GGDebugWindow::Performance},
    {"renderstats", GGDebugWindow::RenderStats}, {"spritesheets", GGDebugWindow::SpriteSheets},
    {"threads", GGDebugWindow::Threads},
};

// The console's state: the console itself, the hooks of the layers above,
// the watch slots and which debug windows show.
struct ConsoleState {
    GGRef<GGDebugConsole> console;
    GGConsoleFontHooks fontHooks;
    GGConsoleScriptHooks scriptHooks;
    int screenHeight = kDefaultScreenHeight;
    // A slot is free while used is false; watchCommand fills them.
    std::array<GGWatchSlot, kWatchSlotCount> watchSlots;
    std::array<bool, static_cast<size_t>(GGDebugWindow::Count)> windowVisible{};
    // Compiled on first use and kept for the life of the process.
    std::array<GGRef<GGRegEx>, static_cast<size_t>(CommandPattern::Count)> commandPatterns;
};
// One state for the whole process, shared by every console.
ConsoleState g_consoleState;

// Returns the match array, or null when the text does not match; each pattern is compiled on its
// first use.
GGArray* matchCommand(CommandPattern pattern, const GGString* text)
{
    GGRef<GGRegEx>& regex = g_consoleState.commandPatterns[static_cast<size_t>(pattern)];
    if (!regex)
        regex = GGRef<GGRegEx>::adopt(GGRegEx::make(kCommandPatterns[static_cast<size_t>(pattern)]));
    return regex->match(text);
}

std::string formatCut(const char* format, va_list args)
{
    std::string text = formatTextV(format, args);
    if (text.size() > kConsoleBufferSize - 1)
        text.resize(kConsoleBufferSize - 1);
    return text;
}

// The path of a file in the data directory, or null before it is known.
GGString* dataFilePath(const char* name)
{
    GGString* directory = dataDirectory();
    return directory ? stringWithFormat("%@/%s", directory, name) : nullptr;
}

// False when no script hook is installed, so callers report the word as unknown just as when the
// script fails.
bool runScript(const std::string& text)
{
    return g_consoleState.scriptHooks.execText && g_consoleState.scriptHooks.execText(text.c_str());
}

// The empty text is one empty line.
GGString* pieceAt(const GGArray* pieces, int32_t index)
{
    return pieces->count() == 0 ? emptyString() : static_cast<GGString*>(pieces->objectAt(index));
}

GGRef<GGMutableString> mutableCopy(std::string_view text)
{
    return GGRef<GGMutableString>::adopt(GGMutableString::make(text));
}

bool hasParentheses(const GGString* text)
{
    // Both characters anywhere count, in any order: "f(x)" and ")(" pass, "f" does not.
    return text->find("(", false) >= 0 && text->find(")", false) >= 0;
}

} // namespace

void setConsoleFontHooks(const GGConsoleFontHooks& hooks) { g_consoleState.fontHooks = hooks; }
void setConsoleScriptHooks(const GGConsoleScriptHooks& hooks) { g_consoleState.scriptHooks = hooks; }
// Only setFont reads the height, so a new height applies from the next setFont.
void setConsoleScreenHeight(int height) { g_consoleState.screenHeight = height; }

GGDebugConsole* debugConsole() { return g_consoleState.console.get(); }
void setDebugConsole(GGDebugConsole* console)
{
    g_consoleState.console = GGRef<GGDebugConsole>::retain(console);
}

std::span<GGWatchSlot, kWatchSlotCount> watchSlots() { return g_consoleState.watchSlots; }

bool debugWindowVisible(GGDebugWindow window)
{
    return g_consoleState.windowVisible[static_cast<size_t>(window)];
}
void setDebugWindowVisible(GGDebugWindow window, bool visible)
{
    g_consoleState.windowVisible[static_cast<size_t>(window)] = visible;
}

ConsoleLine::ConsoleLine(int level, std::string_view text)
    : m_level(level), m_text(GGRef<GGMutableString>::adopt(GGMutableString::make(text)))
{
}

ConsoleLine* ConsoleLine::make(int level, std::string_view text) { return new ConsoleLine(level, text); }

GGDebugConsole::GGDebugConsole()
    : m_lines(GGRef<GGArray>::adopt(GGArray::make())), m_lineSprites(GGRef<GGList>::adopt(GGList::make())),
      m_history(GGRef<GGArray>::adopt(GGArray::make()))
{
}

GGDebugConsole* GGDebugConsole::make() { return new GGDebugConsole; }

// After this the console can print without a font; lines are stored, but no sprites are made until
// setFont.
void GGDebugConsole::initialise()
{
    m_errorColour = {1, 101.0f / 255, 101.0f / 255, 1};
    m_warningColour = {1, 128.0f / 255, 0, 1};
    m_ready = true;
}

int GGDebugConsole::setFont(const char* fontName, int size)
{
    // The screen height is divided by the size, so a size below 1 is refused
    // like a font that does not load.
    GGConsoleFont* font = g_consoleState.fontHooks.loadFont && size > 0
                              ? g_consoleState.fontHooks.loadFont(fontName, size)
                              : nullptr;
    if (!font)
        return -1;
    m_font = GGRef<GGConsoleFont>::retain(font);
    m_inputSprite = GGRef<GGConsoleTextSprite>::retain(font->makeTextSprite(nullptr, kInputColour));
    m_fontSize = size;
    m_historyPosition = -1;
    m_ready = true;
    // Two lines fewer than fit on the screen: at 720 pixels and size 16, 720/16 - 2 = 43 lines.
    m_maxLines = g_consoleState.screenHeight / size - 2;
    return 0;
}

void GGDebugConsole::print(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printV(level, format, args);
    va_end(args);
}

void GGDebugConsole::printV(int level, const char* format, va_list args)
{
    // Before initialise or setFont, or with a null format, the text is dropped.
    if (!m_ready || !format)
        return;
    printText(level, madeByFactory(GGString::make(formatCut(format, args))));
}

void GGDebugConsole::write(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeV(level, format, args);
    va_end(args);
}

void GGDebugConsole::writeV(int level, const char* format, va_list args)
{
    if (!m_ready || !format)
        return;
    writeText(level, madeByFactory(GGString::make(formatCut(format, args))));
}

// Each piece becomes its own line, except that the first joins a line left open by a write;
// afterwards no line is open.
void GGDebugConsole::printText(int level, const GGString* text)
{
    const GGArray* pieces = text->splitLines();
    const int32_t pieceCount = std::max(pieces->count(), 1);
    for (int32_t i = 0; i < pieceCount; ++i) {
        GGString* piece = pieceAt(pieces, i);
        if (i == 0 && m_lineOpen && m_lines->count() > 0)
            lastLineText()->append(piece);
        else
            addLine(level, piece);
        m_lineOpen = false;
    }
    // Echo sends the newest line to the trace log.
    if (m_echo)
        echoNewestLine();
}

// Like printText, but a single-piece text leaves its line open for the next write. write("a") then
// write("b") give one line "ab"; write("c\nd") then appends "c" to it, starts "d" and closes,
// because the text split into two pieces.
void GGDebugConsole::writeText(int level, const GGString* text)
{
    const GGArray* pieces = text->splitLines();
    const int32_t pieceCount = std::max(pieces->count(), 1);
    for (int32_t i = 0; i < pieceCount; ++i) {
        GGString* piece = pieceAt(pieces, i);
        if (i == 0 && m_lineOpen && m_lines->count() > 0) {
            GGMutableString* line = lastLineText();
            line->append(piece);
            // The joined line's sprite is the newest one, so it is redrawn with the longer text.
            if (m_lineSprites->last())
                static_cast<GGConsoleTextSprite*>(m_lineSprites->last()->element.get())->setText(line);
        } else {
            addLine(level, piece);
        }
        m_lineOpen = pieceCount == 1;
    }
    // A trailing newline closes the line even when the text was a single piece.
    if (text->length() > 0 && text->text()[text->length() - 1] == '\n')
        m_lineOpen = false;
    // Echo waits until the line is closed so the log receives whole lines.
    if (m_echo && !m_lineOpen)
        echoNewestLine();
}

void GGDebugConsole::addLine(int level, GGString* piece)
{
    // A non-zero m_levelOverride replaces the caller's level.
    ConsoleLine* line = ConsoleLine::make(m_levelOverride != 0 ? m_levelOverride : level, piece->view());
    m_lines->appendOwned(line);
    addLineSprite(line->text());
    // Every new line moves the view to the bottom.
    scrollToBottom();
}

void GGDebugConsole::addLineSprite(const GGString* text)
{
    if (!m_font)
        return;
    // Sprites are kept only for the last m_maxLines lines, oldest dropped first, while m_lines
    // keeps every line.
    if (m_lineSprites->count() > 0 && m_lineSprites->count() >= m_maxLines)
        m_lineSprites->removeNode(m_lineSprites->first());
    m_lineSprites->append(m_font->makeTextSprite(text, kWhite));
}

// The first line shown: with 50 lines and 43 on screen, 50 - 43 = 7; never below 0.
void GGDebugConsole::scrollToBottom() { m_scrollPosition = std::max(0, m_lines->count() - m_maxLines); }

void GGDebugConsole::echoNewestLine()
{
    if (GGMutableString* text = lastLineText())
        logTrace("%@", text);
}

void GGDebugConsole::clear()
{
    m_lines->removeAll();
    m_scrollPosition = 0;
}

void GGDebugConsole::scroll(int lines)
{
    // Kept between 0 and the bottom position: from 5, with 50 lines and 43 shown, scrolling by 10
    // stops at 7.
    m_scrollPosition = std::clamp(m_scrollPosition + lines, 0, std::max(0, m_lines->count() - m_maxLines));
}

GGMutableString* GGDebugConsole::lastLineText() const
{
    const int32_t count = m_lines->count();
    // Null when there are no lines.
    return count > 0 ? static_cast<ConsoleLine*>(m_lines->objectAt(count - 1))->text() : nullptr;
}

bool GGDebugConsole::handleKey(int key, int modifiers)
{
    // Once the console is ready every key is consumed, whether or not it does anything.
    if (!m_ready)
        return false;
    if (!m_input)
        m_input = mutableCopy("");
    // There is no cursor, so all three keys drop the last character.
    if (key == kConsoleKeyBackspace || key == kConsoleKeyDelete || key == kConsoleKeyLeft) {
        if (m_input->length() > 0)
            m_input = mutableCopy(m_input->view().substr(0, m_input->view().size() - 1));
    } else if (key == kConsoleKeyReturn) {
        const auto* last = static_cast<const GGString*>(m_history->objectAt(m_history->count() - 1));
        // Only a repeat of the newest entry is skipped, so the same command typed twice in a row
        // is stored once.
        if (!last || !last->isEqual(m_input.get()))
            m_history->appendOwned(GGString::make(m_input->view()));
        // The entry on show is m_historyPosition + 1, so Up recalls the entry at m_historyPosition
        // and Down the one after the shown one. With three entries the position is 2 after Return:
        // Up shows entry 2 (position 1), Up shows entry 1 (position 0), Down shows entry 2
        // (position 1).
        m_historyPosition = m_history->count() - 1;
        // The command runs on a copy: the input is emptied afterwards and a
        // command may read the console.
        runCommand(madeByFactory(GGString::make(m_input->view())));
        m_input = mutableCopy("");
    } else if (key == kKeyPaste && (modifiers & kConsolePasteModifiers) != 0) {
        // Without a clipboard hook the paste does nothing.
        if (shellHooks().clipboardText)
            m_input->append(shellHooks().clipboardText());
    } else if (key >= 32 && key <= 126) {
        m_input->appendCharacter(static_cast<char>(key));
    } else if (key == kConsoleKeyUp) {
        if (recallHistory(m_historyPosition))
            --m_historyPosition;
    } else if (key == kConsoleKeyDown) {
        if (recallHistory(m_historyPosition + 2))
            ++m_historyPosition;
    }
    if (m_inputSprite)
        m_inputSprite->setText(stringWithFormat("> %@_", m_input.get()));
    return true;
}

bool GGDebugConsole::recallHistory(int32_t index)
{
    const GGObject* entry = m_history->objectAt(index);
    // An index outside the history fails, and the caller then leaves the position unchanged.
    if (!entry)
        return false;
    m_input = mutableCopy(static_cast<const GGString*>(entry)->view());
    return true;
}

void GGDebugConsole::runCommand(GGString* text)
{
    if (!text)
        return;
    // The re-run pattern is tried first and the others follow in order; only text matching none of
    // them reaches m_commandHandler.
    if (GGArray* captures = matchCommand(CommandPattern::Rerun, text)) {
        rerunCommand(captures);
    } else if (matchCommand(CommandPattern::History, text)) {
        // Drops the "h" that Return just added, then numbers from 1 as "!n" does.
        m_history->removeAt(m_history->count() - 1);
        for (int32_t i = 0; i < m_history->count(); ++i)
            print(kConsolePlain, "%d: %@", i + 1, m_history->objectAt(i));
    } else if (matchCommand(CommandPattern::Clear, text)) {
        clear();
    } else if (matchCommand(CommandPattern::Log, text)) {
        printLogFile();
    } else if (matchCommand(CommandPattern::Quit, text)) {
        std::exit(EXIT_SUCCESS);
    } else if (m_commandHandler) {
        m_commandHandler(text);
    }
}

// "!n" replaces itself in the history with entry n and runs that. An entry
// that is itself a re-run command (as "!3" typed as the third entry names
// itself) is refused like a number out of range: otherwise the command would
// expand into itself without end.
void GGDebugConsole::rerunCommand(GGArray* captures)
{
    // The number is read from the first element of the match array.
    const int32_t number = static_cast<GGString*>(captures->objectAt(0))->intValue();
    const int32_t count = m_history->count();
    GGRef<GGString> target;
    if (number >= 1 && number <= count)
        target = GGRef<GGString>::retain(static_cast<GGString*>(m_history->objectAt(number - 1)));
    if (target && matchCommand(CommandPattern::Rerun, target.get()))
        target = nullptr;
    // Drops the "!n" entry itself, the newest, whether or not a target was found.
    m_history->removeAt(count - 1);
    if (!target)
        return;
    // The target takes the place of the "!n" entry and then runs, so it may be h, clear or any
    // other command.
    m_history->append(target.get());
    runCommand(target.get());
}

void GGDebugConsole::printLogFile()
{
    // Without a known data directory or a Log.txt only the warning is shown.
    const GGString* path = dataFilePath("Log.txt");
    if (!path || !fileExists(path->text())) {
        print(kConsoleWarning, "Log file is empty.");
        return;
    }
    const GGData* data = loadDataFromFile(path->text(), 0, 0, -1);
    if (!data)
        return;
    // The whole file is printed, one plain console line per text line.
    for (GGObject* line : *stringWithData(data)->splitLines())
        print(kConsolePlain, "%@", line);
}

int GGDebugConsole::addButton(int colour, GGString* firstText, GGString* secondText)
{
    for (size_t slot = 0; slot < m_buttons.size(); ++slot) {
        GGConsoleButton& button = m_buttons[slot];
        // A slot with no first text is free.
        if (button.firstText)
            continue;
        // colour is 0xRRGGBB: 0xFF8000 gives red 1, green 128/255, blue 0, alpha 1.
        button.colour = {static_cast<float>((colour >> 16) & 0xFF) / 255,
                         static_cast<float>((colour >> 8) & 0xFF) / 255,
                         static_cast<float>(colour & 0xFF) / 255, 1};
        button.firstText = GGRef<GGString>::retain(firstText);
        button.secondText = GGRef<GGString>::retain(secondText);
        // Slots are numbered from 1 in the result; 0 means every slot is taken.
        return static_cast<int>(slot) + 1;
    }
    return 0;
}

void GGDebugConsole::loadHistory()
{
    const GGString* path = dataFilePath("DebugHistory.json");
    // A missing file, unreadable data or no "history" array leaves the current history in place.
    if (!path || !fileExists(path->text()))
        return;
    const GGData* data = loadDataFromFile(path->text(), 0, 0, -1);
    GGDictionary* values = data ? asDictionary(parseData(data, nullptr)) : nullptr;
    GGArray* entries = values ? asArray(values->objectFor("history")) : nullptr;
    if (!entries)
        return;
    // The file may have been edited by hand; every entry becomes text so the
    // history holds strings only.
    GGArray* history = GGArray::make();
    for (GGObject* entry : *entries)
        history->append(isString(entry) ? entry : entry->stringValue());
    // The array from GGArray::make already carries its reference, so it is adopted rather than
    // retained.
    m_history = GGRef<GGArray>::adopt(history);
    // Up then recalls the newest loaded entry.
    m_historyPosition = history->count() - 1;
}

void GGDebugConsole::saveHistory() const
{
    const GGString* path = dataFilePath("DebugHistory.json");
    if (!path)
        return;
    GGDictionary* values = dictionary();
    values->setObject("history", m_history.get());
    // Saved as an object with a "history" array in text form, the shape loadHistory reads back.
    writeDictionaryFile(path->text(), values, 0, GGValueForm::Text);
}

void consoleCommandHandler(GGString* text)
{
    // Text other than "?" goes to the script debugger.
    if (!matchCommand(CommandPattern::Help, text)) {
        debuggerCommand(text);
        return;
    }
    for (const char* line : kHelpLines)
        consolePrint(kConsolePlain, "%s", line);
}

namespace {

void printCommand(GGString* word)
{
    // A null word does nothing; a failed script or a missing hook reports the word.
    if (word && !runScript(formatText("dumpvar(%@)", word)))
        gameWarning("Unknown: %@", word);
}

void execCommand(GGString* word)
{
    if (word && !runScript(word->text()))
        gameWarning("Unknown: %@", word);
}

void clearCommand(GGString*)
{
    if (GGDebugConsole* console = debugConsole())
        console->clear();
}

// A slot already watching the same text is reused; otherwise the first free
// one. Expressions are evaluated by the debug tool, names through watchvar.
void watchCommand(GGString* word)
{
    if (!word)
        return;
    // Reuse wins over a free slot, so watching x twice keeps one slot; when every slot holds
    // another name nothing happens.
    auto slot = std::ranges::find_if(g_consoleState.watchSlots, [word](const GGWatchSlot& candidate) {
        return candidate.used && candidate.name && candidate.name->isEqual(word);
    });
    if (slot == g_consoleState.watchSlots.end())
        slot = std::ranges::find_if(g_consoleState.watchSlots,
                                    [](const GGWatchSlot& candidate) { return !candidate.used; });
    if (slot == g_consoleState.watchSlots.end())
        return;
    // The slot keeps its own copy of the word.
    slot->name = GGRef<GGString>::adopt(GGString::make(word->view()));
    slot->expression = hasParentheses(word);
    // Expressions are only marked used; no script runs for them.
    if (slot->expression) {
        slot->used = true;
        return;
    }
    // The slot's index tells watchvar which slot to fill.
    const int number = static_cast<int>(slot - g_consoleState.watchSlots.begin());
    if (!runScript(formatText("watchvar(%@,%d)", word, number)))
        gameWarning("Unknown: %@", word);
}

void setWindowVisible(GGString* name, bool visible)
{
    // A null name is ignored; a name missing from the table is reported.
    if (!name)
        return;
    for (const DebugWindowName& entry : kDebugWindowNames) {
        if (name->view() == entry.name) {
            setDebugWindowVisible(entry.window, visible);
            return;
        }
    }
    gameWarning("Unknown debug window: %@", name);
}

void showCommand(GGString* name) { setWindowVisible(name, true); }
void hideCommand(GGString* name) { setWindowVisible(name, false); }

void traceCounterCommand(GGString*)
{
    if (g_consoleState.scriptHooks.toggleTraceCounter)
        g_consoleState.scriptHooks.toggleTraceCounter();
}

void traceCommand(GGString*)
{
    // Reports OFF when no hook is installed.
    const bool on = g_consoleState.scriptHooks.toggleTracing && g_consoleState.scriptHooks.toggleTracing();
    consolePrint(kConsolePlain, on ? "Tracing ON" : "Tracing OFF");
}

struct DebuggerCommand {
    std::string_view name;
    void (*run)(GGString* word);
};
// Matched against the whole first word, so "_trace" and "trace" are separate commands.
constexpr DebuggerCommand kDebuggerCommands[] = {
    {"clear", clearCommand}, {"print", printCommand},         {"p", printCommand},
    {"exec", execCommand},   {"watch", watchCommand},         {"show", showCommand},
    {"hide", hideCommand},   {"_trace", traceCounterCommand}, {"trace", traceCommand},
};

} // namespace

void debuggerCommand(GGString* text)
{
    if (!text)
        return;
    std::string_view command;
    GGString* word = nullptr;
    GGString* firstWord = nullptr;
    // A leading @ watches and a leading ! executes the rest of the text, spaces included: "@x"
    // runs watch with x.
    if (text->view().starts_with('@') || text->view().starts_with('!')) {
        command = text->view().starts_with('@') ? "watch" : "exec";
        word = text->substringFrom(1);
    } else {
        const GGArray* words = text->splitWords();
        if (words->count() == 0)
            return;
        firstWord = static_cast<GGString*>(words->objectAt(0));
        // The second word, if any, is the argument; further words are ignored.
        word = static_cast<GGString*>(words->objectAt(1));
        command = firstWord->view();
    }
    // The prefix branch always names a command in the table, so reaching the end means firstWord
    // is set. Only the first word runs as script there, so a call must contain no spaces, as
    // foo(1,2).
    for (const DebuggerCommand& entry : kDebuggerCommands) {
        if (entry.name == command) {
            entry.run(word);
            return;
        }
    }
    // Text that looks like a call runs as script; nothing is said when it fails.
    if (hasParentheses(firstWord))
        runScript(firstWord->text());
    else if (firstWord->length() > 0)
        gameWarning("Unknown: %@", firstWord);
}
