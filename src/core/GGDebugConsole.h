// The developer's debug console: every printed line with its level, a text
// sprite per recent line, a command line edited from key input, a command
// history kept in "DebugHistory.json", and the built-in commands. Drawing is
// left to the overlay; fonts, sprites and script commands come through hooks
// that higher layers install.
#pragma once

#include "core/GGArray.h"
#include "core/GGGeometry.h"
#include "core/GGList.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <span>

// The console's side of the font layer. Fonts and text sprites live in
// render, but the console keeps them alive between frames, and core cannot
// retain an object whose class it has not seen: a forward declaration alone
// would leave it holding untyped pointers. So core defines the two bases the
// console needs, each a counted object with the one operation the console
// calls, and the font layer derives from them (a text sprite there is a
// render node, so its console sprite holds that node and the overlay draws
// it). Nothing below render ever draws through these.
class GGConsoleTextSprite : public GGObject {
  public:
    const char* className() const override { return "GGConsoleTextSprite"; }
    virtual void setText(const GGString* text) = 0;

  protected:
    GGConsoleTextSprite() = default;
};

class GGConsoleFont : public GGObject {
  public:
    const char* className() const override { return "GGConsoleFont"; }
    // A left-anchored text sprite of this font, scale 1 (autoreleased, never
    // null); a null text makes a sprite without text.
    virtual GGConsoleTextSprite* makeTextSprite(const GGString* text, GGColor colour) = 0;

  protected:
    GGConsoleFont() = default;
};

// Installed by the font layer. Without it setFont fails and the console makes
// no sprites.
struct GGConsoleFontHooks {
    // The TrueType font at that pixel size (autoreleased), or null.
    GGConsoleFont* (*loadFont)(const char* name, int size) = nullptr;
};

// The script layer's side of the debugger commands. Until it is installed,
// script commands give the "Unknown" warning and tracing stays off.
struct GGConsoleScriptHooks {
    // Runs a snippet quietly; true when it gave a result.
    bool (*execText)(const char* text) = nullptr;
    // Flips the script trace counter between 0 and 1.
    void (*toggleTraceCounter)() = nullptr;
    // Flips line tracing; returns whether tracing is now on (it cannot come
    // on before the trace line hook exists).
    bool (*toggleTracing)() = nullptr;
};

void setConsoleFontHooks(const GGConsoleFontHooks& hooks);
void setConsoleScriptHooks(const GGConsoleScriptHooks& hooks);
// The logical screen height that setFont divides into lines; 720 until the
// application sets it.
void setConsoleScreenHeight(int height);

// One console line: its level and its text, which an open line keeps growing.
class ConsoleLine final : public GGObject {
  public:
    static ConsoleLine* make(int level, std::string_view text);

    const char* className() const override { return "ConsoleLine"; }

    int level() const { return m_level; }
    GGMutableString* text() const { return m_text.get(); }

  private:
    ConsoleLine(int level, std::string_view text);

    int m_level;
    GGRef<GGMutableString> m_text;
};

struct GGConsoleButton {
    GGColor colour;
    GGRef<GGString> firstText;
    GGRef<GGString> secondText;
};

constexpr int kConsoleButtonCount = 10;

// The key codes handleKey acts on: the platform layer's codes for the editing
// keys, printable characters as themselves.
enum GGConsoleKey : int {
    kConsoleKeyBackspace = 8,
    kConsoleKeyReturn = 13,
    kConsoleKeyDelete = 127,
    kConsoleKeyLeft = 0x40000050,
    kConsoleKeyDown = 0x40000051,
    kConsoleKeyUp = 0x40000052,
};
// With any of these modifier bits (either Control key), "v" pastes.
constexpr int kConsolePasteModifiers = 0x300;

class GGDebugConsole final : public GGObject {
  public:
    using CommandHandler = void (*)(GGString* text);

    // A fresh +1 console: hidden, not ready, no font.
    static GGDebugConsole* make();

    const char* className() const override { return "GGDebugConsole"; }

    // Sets the error and warning colours and makes the console ready. The
    // overlay's own style is set where the overlay is created.
    void initialise();
    // 0, or -1 when the font cannot be loaded (nothing then changes).
    int setFont(const char* fontName, int size);

    // Adds complete lines; a line left open by write is continued first.
    void print(int level, const char* format, ...);
    void printV(int level, const char* format, va_list args);
    // Adds text as a stream: text without a line break leaves its line open.
    void write(int level, const char* format, ...);
    void writeV(int level, const char* format, va_list args);
    void clear();
    void scroll(int lines);

    // False only when the console is not ready.
    bool handleKey(int key, int modifiers);
    void runCommand(GGString* text);
    // The slot number 1-10, or 0 when every slot is taken.
    int addButton(int colour, GGString* firstText, GGString* secondText);
    GGMutableString* lastLineText() const;

    void loadHistory();
    void saveHistory() const;

    void setCommandHandler(CommandHandler handler) { m_commandHandler = handler; }

    GGArray* lines() const { return m_lines.get(); }
    // Each element is a GGConsoleTextSprite.
    GGList* lineSprites() const { return m_lineSprites.get(); }
    GGConsoleTextSprite* inputSprite() const { return m_inputSprite.get(); }
    GGConsoleFont* font() const { return m_font.get(); }
    int fontSize() const { return m_fontSize; }
    int scrollPosition() const { return m_scrollPosition; }
    int maxLines() const { return m_maxLines; }
    bool lineOpen() const { return m_lineOpen; }
    bool isReady() const { return m_ready; }
    GGColor errorColour() const { return m_errorColour; }
    GGColor warningColour() const { return m_warningColour; }
    GGMutableString* input() const { return m_input.get(); }
    GGArray* history() const { return m_history.get(); }
    int historyPosition() const { return m_historyPosition; }
    const GGConsoleButton& button(int slot) const { return m_buttons[static_cast<size_t>(slot)]; }

    int logLevel() const { return m_logLevel; }
    void setLogLevel(int level) { m_logLevel = level; }
    // While not 0, new lines take this level instead of the one given.
    int levelOverride() const { return m_levelOverride; }
    void setLevelOverride(int level) { m_levelOverride = level; }
    bool echo() const { return m_echo; }
    void setEcho(bool on) { m_echo = on; }
    // 0 hidden, 1 shown, 2 shown and taking the keyboard.
    int displayState() const { return m_displayState; }
    void setDisplayState(int state) { m_displayState = state; }

  private:
    GGDebugConsole();

    void printText(int level, const GGString* text);
    void writeText(int level, const GGString* text);
    void addLine(int level, GGString* piece);
    void addLineSprite(const GGString* text);
    void scrollToBottom();
    void echoNewestLine();
    // Puts history entry index on the command line; false when there is none.
    bool recallHistory(int32_t index);
    void rerunCommand(GGArray* captures);
    void printLogFile();

    GGRef<GGArray> m_lines;
    GGRef<GGConsoleFont> m_font;
    GGRef<GGList> m_lineSprites;
    GGRef<GGConsoleTextSprite> m_inputSprite;
    int m_fontSize = 0;
    int m_scrollPosition = 0;
    int m_maxLines = 0;
    bool m_lineOpen = false;
    bool m_ready = false;
    GGColor m_errorColour;
    GGColor m_warningColour;
    int m_logLevel = 0;
    int m_levelOverride = 0;
    bool m_echo = false;
    GGRef<GGMutableString> m_input;
    GGRef<GGArray> m_history;
    int m_historyPosition = 0;
    std::array<GGConsoleButton, kConsoleButtonCount> m_buttons;
    int m_displayState = 0;
    CommandHandler m_commandHandler = nullptr;
};

// The process-wide console, or null. Setting holds a reference.
GGDebugConsole* debugConsole();
void setDebugConsole(GGDebugConsole* console);

// The handler start-up installs: "?" prints the help, anything else goes to
// debuggerCommand.
void consoleCommandHandler(GGString* text);
// The script debugger's commands ("print", "exec", "watch", "show", "hide",
// "trace", ...); "@x" is "watch x" and "!text" is "exec text".
void debuggerCommand(GGString* text);

// Watch slots that the debug tool shows: the console names them, the
// watchvar native stores their values.
struct GGWatchSlot {
    bool used = false;
    bool expression = false;
    // Null while unnamed.
    GGRef<GGString> name;
};
constexpr int kWatchSlotCount = 5;
std::span<GGWatchSlot, kWatchSlotCount> watchSlots();

// The debug tool's windows that "show" and "hide" switch.
enum class GGDebugWindow {
    Console,
    Sounds,
    Textures,
    Performance,
    RenderStats,
    SpriteSheets,
    Threads,
    Count
};
bool debugWindowVisible(GGDebugWindow window);
void setDebugWindowVisible(GGDebugWindow window, bool visible);
