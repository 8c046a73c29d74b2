// Reading a dialog script: the line patterns, tried in a fixed order (the
// first that matches decides), multi-line code blocks, the if/else/endif
// label stack and the once keys of the conditions.
#include "core/GGArchive.h"
#include "core/GGLog.h"
#include "core/GGPreprocessor.h"
#include "core/GGRegEx.h"
#include "game/GameState.h"
#include "game/dialog/Zudo.h"
#include "game/dialog/ZudoGrammar.h"

#include <memory>
#include <string>

namespace {

// Most patterns end alike: up to two bracketed conditions, then the end of
// the line.
std::string withConditions(const char* head)
{
    // Each condition is captured lazily inside its brackets and trimmed, so `bob: "Hi" [once]`
    // gives the groups bob, Hi and once.
    return std::string(head) + R"(\s*(?:\[\s*(.+?)\s*\])?\s*(?:\[\s*(.+?)\s*\])?\s*$)";
}

// The regex comes back at +1 and the reference adopts it.
GGRef<GGRegEx> compiled(const std::string& pattern)
{
    return GGRef<GGRegEx>::adopt(GGRegEx::make(pattern.c_str()));
}

// Compiled on the first parse and kept in the game state for the life of
// the process.
ZudoGrammar& grammar()
{
    // The patterns are compiled lazily, on the first line any parse reads.
    if (!g_game.dialogGrammar)
        g_game.dialogGrammar = std::make_unique<ZudoGrammar>();
    return *g_game.dialogGrammar;
}

GGString* group(GGArray* groups, int32_t index)
{
    // An index past the groups gives null rather than reading out of range.
    return index < groups->count() ? asString(groups->objectAt(index)) : nullptr;
}

// Lines end at "\n", "\r" or "\r\n".
std::vector<std::string_view> splitLines(std::string_view text)
{
    // "a\r\nb\n" gives "a", "b" and a final empty line, because whatever follows the last break is
    // always pushed; "\n\r" counts as two breaks.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(text.substr(start, i - start));
        // Only "\r" followed by "\n" is one break; the "\n" is skipped so that it adds no empty
        // line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The once kinds a condition may name, with the first character of their
// keys, in the order of the dialog's counters.
struct OnceKind {
    const char* word;
    char prefix;
};
// The index of a kind is also its index in the parser's once counters.
constexpr OnceKind kOnceKinds[] = {
    {"once", '?'}, {"showonce", '#'}, {"onceever", '&'}, {"showonceever", '$'}, {"temponce", '^'},
};

} // namespace

// Members are built in their declaration order; the order in which parseLine tries them is set
// there, not here.
ZudoGrammar::ZudoGrammar()
    : blank(compiled(R"(^\s*$)")), comment(compiled(R"(^\s*(#|//)(.*)\s*$)")),
      blockEnd(compiled(R"(^\s*\}\s*$)")), blockLastLine(compiled(R"(^\s*(.*?)\}\s*$)")),
      blockLine(compiled(R"(^\s*(.*?)\s*$)")),
      say(compiled(withConditions(R"re(^\s*([a-zA-Z_][a-zA-Z0-9_]+):\s+"(.*?)")re"))),
      sayExpression(compiled(withConditions(R"(^\s*([a-zA-Z_][a-zA-Z0-9_]+):\s+\$(.*?))"))),
      choice(compiled(withConditions(R"(^\s*([0-9])\s*(.*?)\s*->\s*([a-zA-Z0-9_]+))"))),
      node(compiled(R"(^\s*[=]+\s*([a-zA-Z0-9_]+)\s*[=]+\s*$)")), blockOpen(compiled(R"(^\s*\{\s*$)")),
      blockOpenWithCode(compiled(R"(^\s*\{(.*?[^\}])\s*$)")),
      code(compiled(withConditions(R"(^\s*\{(.*?)\})"))),
      jump(compiled(withConditions(R"(^\s*->\s*([a-zA-Z_][a-zA-Z0-9_]+))"))),
      override(compiled(withConditions(R"(^\s*override\s+([a-zA-Z_][a-zA-Z0-9_]+))"))),
      shutUp(compiled(withConditions(R"(^\s*shutup)"))),
      parrot(compiled(withConditions(R"(^\s*parrot\s+(on|ON|off|OFF|yes|YES|no|NO))"))),
      pause(compiled(withConditions(R"(^\s*pause\s+([\.0-9]+))"))),
      // The bracket holds a space and a tab.
      limit(compiled(withConditions("^\\s*limit[ \t]*([0-9]+)"))),
      waitFor(compiled(withConditions(R"(^\s*waitfor\s+([a-zA-Z0-9_]+))"))),
      ifLine(compiled(withConditions(R"(^\s*if)"))), elseLine(compiled(R"(^\s*else\s*$)")),
      endifLine(compiled(R"(^\s*endif\s*$)"))
{
}

// One pass over the lines of a text, emitting commands into the dialog.
class ZudoParser {
  public:
    // m_file points into the dialog's file name, which the dialog keeps for the whole parse.
    ZudoParser(Zudo& dialog) : m_dialog(dialog), m_file(dialog.m_fileName->text()) {}

    bool parse(std::string_view text)
    {
        const std::vector<std::string_view> lines = splitLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Line numbers start at 1, as error messages show them.
            m_line = static_cast<int32_t>(i) + 1;
            GGString* line = GGString::make(lines[i]);
            const bool ok = parseLine(line);
            // Each line is released as soon as it is parsed; the first line that fails stops the
            // pass, and finish is then never run.
            release(line);
            if (!ok)
                return false;
        }
        return finish();
    }

  private:
    bool parseLine(GGString* line);
    bool parseBlockLine(GGString* line);
    // What is left open at the end of the text: a choice group closes, an
    // open code block or if is an error at the line where it opened.
    bool finish();
    bool error(const char* message, int32_t line);
    void emit(int32_t type, GGString* name, GGString* argument, GGArray* groups, int32_t firstCondition,
              int32_t line);
    void emit(int32_t type, GGString* name) { emit(type, name, nullptr, nullptr, 0, m_line); }
    // The counter never resets during a parse, so each if and else gets a label unique in the
    // file: if_label_0, if_label_1 and so on.
    GGString* newIfLabel() { return stringWithFormat("if_label_%d", m_ifCounter++); }
    GGString* condition(GGString* text);

    Zudo& m_dialog;
    const char* m_file;
    int32_t m_line = 0;
    // Set between the BeginChoices command and the EndChoices that a blank line or the end of the
    // text emits.
    bool m_choiceGroupOpen = false;
    bool m_inBlock = false;
    // The line of the opening brace; the block's command and any error about an unclosed block
    // carry it.
    int32_t m_blockLine = 0;
    std::string m_blockCode;
    int32_t m_ifCounter = 0;
    struct OpenIf {
        GGRef<GGString> label;
        int32_t line;
    };
    // Each entry is the label that the open if or else will place at its end, with the line where
    // it opened.
    std::vector<OpenIf> m_ifStack;
    // One counter per once kind, starting at 1 and counting that kind's conditions in file order.
    std::array<int32_t, std::size(kOnceKinds)> m_onceCounters{1, 1, 1, 1, 1};
};

bool ZudoParser::error(const char* message, int32_t line)
{
    logError("%s(%d) %s", m_file, line, message);
    // Marks the dialog as failed before the parse stops.
    m_dialog.m_error = true;
    return false;
}

GGString* ZudoParser::condition(GGString* text)
{
    for (size_t kind = 0; kind < std::size(kOnceKinds); ++kind) {
        if (text->isEqualToText(kOnceKinds[kind].word)) {
            const char format[] = {kOnceKinds[kind].prefix, '%', '@', '%', 'd', '\0'};
            // The first "showonce" in "intro.zudo" becomes "#intro.zudo1" and the next
            // "#intro.zudo2"; keys follow file order, so a condition inserted earlier shifts the
            // keys after it.
            return stringWithFormat(format, m_dialog.m_fileName.get(), m_onceCounters[kind]++);
        }
    }
    // Any other condition text passes through unchanged.
    return text;
}

void ZudoParser::emit(int32_t type, GGString* name, GGString* argument, GGArray* groups,
                      int32_t firstCondition, int32_t line)
{
    GGArray* conditions = array();
    // A command without groups still gets an empty conditions array; groups before firstCondition
    // are the command's own fields.
    for (int32_t i = firstCondition; groups && i < groups->count(); ++i)
        conditions->append(condition(group(groups, i)));
    m_dialog.m_commands.push_back(
        GGRef<ZudoCommand>::adopt(ZudoCommand::make(type, line, name, argument, conditions)));
}

bool ZudoParser::parseBlockLine(GGString* line)
{
    ZudoGrammar& g = grammar();
    GGArray* groups = nullptr;
    // A lone "}" closes the block without adding text; "x = 1}" adds its code without a newline;
    // any other line adds its trimmed text plus a newline.
    if (g.blockEnd->match(line)) {
        m_inBlock = false;
    } else if ((groups = g.blockLastLine->match(line))) {
        m_blockCode += group(groups, 0)->view();
        m_inBlock = false;
    } else if ((groups = g.blockLine->match(line))) {
        m_blockCode += group(groups, 0)->view();
        m_blockCode += '\n';
    }
    if (!m_inBlock)
        emit(kZudoCode, autorelease(GGString::make(m_blockCode)), nullptr, nullptr, 0, m_blockLine);
    return true;
}

bool ZudoParser::parseLine(GGString* line)
{
    ZudoGrammar& g = grammar();
    if (g.blank->match(line)) {
        // A blank line closes an open choice group, even inside a code block, where it adds
        // nothing to the code.
        if (m_choiceGroupOpen) {
            emit(kZudoEndChoices, nullptr);
            m_choiceGroupOpen = false;
        }
        return true;
    }
    if (g.comment->match(line))
        return true;
    // Comment lines are skipped before this check, so they never enter a code block.
    if (m_inBlock)
        return parseBlockLine(line);
    GGArray* m;
    if ((m = g.say->match(line))) {
        // The speaker is the name and the quoted text the argument; conditions start at group 2.
        emit(kZudoSay, group(m, 0), group(m, 1), m, 2, m_line);
    } else if ((m = g.sayExpression->match(line))) {
        emit(kZudoSayExpression, group(m, 0), group(m, 1), m, 2, m_line);
    } else if ((m = g.choice->match(line))) {
        if (!m_choiceGroupOpen) {
            emit(kZudoBeginChoices, nullptr);
            m_choiceGroupOpen = true;
        }
        const int32_t digit = group(m, 0)->text()[0] - '0';
        // The choice text is the name and the target node the argument.
        emit(kZudoChoice + digit, group(m, 1), group(m, 2), m, 3, m_line + 1);
    } else if ((m = g.node->match(line))) {
        // "exit" is refused as a node name.
        if (group(m, 0)->isEqualToText("exit")) {
            logError("Dialog %@(%d): Node can't be named 'exit'.", m_dialog.m_fileName.get(), m_line);
            m_dialog.m_error = true;
            return false;
        }
        emit(kZudoLabel, group(m, 0));
    } else if (g.blockOpen->match(line)) {
        m_inBlock = true;
        m_blockLine = m_line;
        m_blockCode.clear();
    } else if ((m = g.blockOpenWithCode->match(line))) {
        m_inBlock = true;
        m_blockLine = m_line;
        m_blockCode = group(m, 0)->view();
        m_blockCode += '\n';
    } else if ((m = g.code->match(line))) {
        emit(kZudoCode, group(m, 0), nullptr, m, 1, m_line);
    } else if ((m = g.jump->match(line))) {
        emit(kZudoJump, group(m, 0), nullptr, m, 1, m_line);
    } else if ((m = g.override->match(line))) {
        emit(kZudoOverride, group(m, 0), nullptr, m, 1, m_line);
    } else if ((m = g.shutUp->match(line))) {
        emit(kZudoShutUp, nullptr, nullptr, m, 0, m_line);
    } else if ((m = g.parrot->match(line))) {
        GGString* value = group(m, 0);
        // Only no and NO are turned into "off"; on, ON, off, OFF, yes and YES pass as written.
        if (value->isEqualToText("no") || value->isEqualToText("NO"))
            value = stringWithText("off");
        emit(kZudoParrot, value, nullptr, m, 1, m_line);
    } else if ((m = g.pause->match(line))) {
        emit(kZudoPause, group(m, 0), nullptr, m, 1, m_line);
    } else if ((m = g.limit->match(line))) {
        emit(kZudoLimit, group(m, 0), nullptr, m, 1, m_line);
    } else if ((m = g.waitFor->match(line))) {
        emit(kZudoWaitFor, group(m, 0), nullptr, m, 1, m_line);
    } else if ((m = g.ifLine->match(line))) {
        GGString* label = newIfLabel();
        emit(kZudoIf, label, nullptr, m, 0, m_line);
        // The new label waits on the stack for the else or endif that places it.
        m_ifStack.push_back({GGRef<GGString>::retain(label), m_line});
    } else if (g.elseLine->match(line)) {
        if (m_ifStack.empty())
            return error("If/Else/Endif mismatch", m_line);
        GGRef<GGString> open = m_ifStack.back().label;
        m_ifStack.pop_back();
        GGString* next = newIfLabel();
        // "if [a] / X / else / Y / endif" becomes If if_label_0 [a], X, Jump if_label_1, Label
        // if_label_0, Y, Label if_label_1.
        emit(kZudoJump, next);
        emit(kZudoLabel, open.get());
        m_ifStack.push_back({GGRef<GGString>::retain(next), m_line});
    } else if (g.endifLine->match(line)) {
        if (m_ifStack.empty())
            return error("If/Else/Endif mismatch.", m_line);
        GGRef<GGString> open = m_ifStack.back().label;
        m_ifStack.pop_back();
        // endif places the label of the innermost open if or else.
        emit(kZudoLabel, open.get());
    } else {
        // A line that no pattern matches stops the parse.
        return error("Syntax error.", m_line);
    }
    return true;
}

bool ZudoParser::finish()
{
    // Both errors name the line where the unclosed construct opened.
    if (m_inBlock)
        return error("Code block is not closed.", m_blockLine);
    if (!m_ifStack.empty())
        return error("If has no endif.", m_ifStack.back().line);
    // A file that ends inside a choice group without a blank line would
    // otherwise never show those choices.
    if (m_choiceGroupOpen)
        emit(kZudoEndChoices, nullptr);
    return true;
}

Zudo* Zudo::parse(std::string_view text, GGString* fileName)
{
    // Adopted at once so that a failed parse releases the dialog.
    GGRef<Zudo> dialog = GGRef<Zudo>::adopt(new Zudo);
    // A null file name becomes an empty string, so m_file is never null.
    dialog->m_fileName = GGRef<GGString>::retain(fileName ? fileName : stringWithText(""));
    dialog->m_display.fill(-1);
    ZudoParser parser(*dialog);
    if (!parser.parse(text))
        return nullptr;
    // The caller receives the dialog at +1.
    return dialog.leakRef();
}

Zudo* Zudo::load(Entity* first, Entity* second, GGString* name)
{
    GGString* fileName = stringWithFormat("%@.zudo", name);
    // ".bzudo" is tried only when no ".zudo" exists and archives are in use.
    if (!contentExists(fileName->text()) && usingArchives())
        fileName = stringWithFormat("%@.bzudo", name);
    GGString* text = contentExists(fileName->text()) ? loadText(fileName->text()) : nullptr;
    if (!text) {
        logError("File '%@' not found.", fileName);
        return nullptr;
    }
    const char* output = preprocess(text->text(), nullptr, 0, fileName->text());
    if (!output)
        return nullptr;
    Zudo* dialog = parse(output, fileName);
    if (!dialog)
        return nullptr;
    // This runs only after a successful parse, never for a file that failed.
    clearDialogTempOnce();
    // The two entities are retained only once the dialog is known to be good.
    dialog->m_first = GGRef<Entity>::retain(first);
    dialog->m_second = GGRef<Entity>::retain(second);
    return dialog;
}
