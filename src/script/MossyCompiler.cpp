// The compile driver and the compiler's error routine. Errors unwind with a
// private exception that only compile catches; the tree lives in the arena,
// so nothing needs freeing on the way out.
#include "script/MossyCompiler.h"

#include "MossyParser.h"
#include "script/MossyBundle.h"
#include "script/MossyCodegen.h"
#include "script/MossyListing.h"
#include "script/MossyScope.h"

#include "core/GGLog.h"
#include "core/GGString.h"

#include <algorithm>
#include <charconv>
#include <cstring>

int mossyparse(Mossy::Compiler& compiler);

namespace Mossy {

namespace {

// Compiled functions are identified by ten random capitals.
constexpr int kGuidAlphabetCapitals = 1;
constexpr int kGuidLength = 10;
// Label numbers are written with at least this many digits.
constexpr size_t kLabelDigits = 6;

Compiler* g_currentCompiler = nullptr;
// The host of compilers given none; it holds no state, so one serves all.
CompilerHost g_defaultHost;

// Sets the current compiler for one compile and clears it however the
// compile ends.
class CurrentCompilerScope {
  public:
    explicit CurrentCompilerScope(Compiler* compiler) { g_currentCompiler = compiler; }
    ~CurrentCompilerScope() { g_currentCompiler = nullptr; }
    CurrentCompilerScope(const CurrentCompilerScope&) = delete;
    CurrentCompilerScope& operator=(const CurrentCompilerScope&) = delete;
};

static_assert(int{TOKEN_TK_IDENTIFIER} == int{TK_IDENTIFIER} && int{TOKEN_TK_UMINUS} == int{TK_UMINUS} &&
                  int{TOKEN_TK_EOL} == int{TK_EOL},
              "the grammar's token numbers are the lexer's");

} // namespace

Compiler* currentCompiler() { return g_currentCompiler; }

void CompilerHost::compileError(const std::string&, int line, const std::string& message)
{
    logError("Line %d: %s", line, message.c_str());
}

std::optional<std::string> CompilerHost::loadFile(const std::string&) { return std::nullopt; }

void CompilerHost::addFolder(const std::string&) {}

Compiler::Compiler(CompilerHost* host)
    : m_host(host ? *host : g_defaultHost), m_lexer(*this, TokenStrings::TextOnly)
{
}

Compiler::~Compiler()
{
    // The arena's buffer goes with the compiler; only the items' own
    // members (names, lists, code) need releasing here.
    for (TreeItem* item : m_arenaItems) {
        if (item)
            item->~TreeItem();
    }
}

bool Compiler::compile(std::string_view text, const std::string& fileName, int startLine)
{
    const CurrentCompilerScope current(this);
    m_startLine = startLine;
    try {
        startFile(text, fileName);
        parseQueuedFiles();
        generate();
        return true;
    } catch (const Unwind&) {
        return false;
    }
}

bool Compiler::encodeList(OpcodeList& code, EncodedCode& encoded)
{
    const CurrentCompilerScope current(this);
    try {
        resolveLabels(*this, code);
        encoded = encode(*this, code);
        return true;
    } catch (const Unwind&) {
        return false;
    }
}

void Compiler::startFile(std::string_view text, const std::string& fileName)
{
    m_text.assign(text);
    m_fileName = fileName;
    m_fileNameString = GGRef<GGString>(stringWithText(fileName.c_str()));
    m_functionStack.clear();
    pushFunction(createFunction(kRootFunctionName, nullptr));
    Function* root = currentFunction();
    root->root = true;
    openScope(*root);
    declareLocal(*this, *root, "this");
}

void Compiler::parseQueuedFiles()
{
    for (;;) {
        m_lexer.reset(m_text, m_fileNameString.get(), m_startLine);
        mossyparse(*this);
        if (m_importQueue.empty())
            return;
        const QueuedImport next = m_importQueue.front();
        m_importQueue.pop_front();
        std::optional<std::string> loaded = m_host.loadFile(next.fileName);
        if (!loaded) {
            m_fileName = next.importer;
            failAt(next.line, "Can't open file '" + next.fileName + "'");
        }
        startFile(*loaded, next.fileName);
    }
}

// Errors from here on are reported in the file the function came from.
void Compiler::makeCurrent(Function& function)
{
    m_functionStack.assign(1, &function);
    m_fileName = function.fileName;
}

// Code for every function, then each list finished and written, always in
// creation order so the first record is the first file's "$root$".
void Compiler::generate()
{
    // Each list is generated and optimized in one reused list that keeps its
    // room, then copied into the arena (which never reuses memory) at its
    // final size: growing every list there step by step, with the
    // instructions the optimizer drops, cost more in fresh memory than the
    // instructions themselves. The optimizer neither fails nor prints, so it
    // may run as each function is generated.
    OpcodeList scratch;
    for (Function* function : m_functions) {
        makeCurrent(*function);
        generateCode(*this, *function, scratch);
        if (m_optimizationFlags != 0)
            optimize(scratch, m_optimizationFlags);
        function->code.assign(scratch.begin(), scratch.end());
    }
    for (Function* function : m_functions) {
        makeCurrent(*function);
        resolveLabels(*this, function->code);
        if (function->dump)
            printListing(*function);
    }
    std::vector<EncodedCode> encoded;
    encoded.reserve(m_functions.size());
    size_t size = 0;
    for (Function* function : m_functions) {
        makeCurrent(*function);
        encoded.push_back(encode(*this, function->code));
        size += recordSizeBound(*function, encoded.back());
    }
    // One allocation for the whole bundle: growing a large buffer step by
    // step costs more than writing it.
    m_bundle.clear();
    m_bundle.reserve(size);
    for (size_t i = 0; i < m_functions.size(); ++i) {
        makeCurrent(*m_functions[i]);
        writeFunctionRecord(*this, *m_functions[i], encoded[i], m_bundle);
    }
}

Function* Compiler::createFunction(std::string_view name, ParamList* params)
{
    Function* function = make<Function>(&m_arena);
    function->fileName = m_fileName;
    function->name = name;
    function->guid = randomString(kGuidAlphabetCapitals, kGuidLength)->text();
    function->params = params;
    function->parent = m_functionStack.empty() ? nullptr : currentFunction();
    m_functions.push_back(function);
    return function;
}

void Compiler::pushFunction(Function* function) { m_functionStack.push_back(function); }

void Compiler::popFunction()
{
    if (m_functionStack.size() <= 1)
        fail("function static is empty");
    m_functionStack.pop_back();
}

Label Compiler::nextLabel(std::string_view prefix)
{
    // "%06d:" by hand into the arena: labels are made by the thousand, and
    // a formatted print or a heap string for each showed in the profile.
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, ++m_labelCounter).ptr;
    const auto length = static_cast<size_t>(end - digits);
    const size_t zeros = length < kLabelDigits ? kLabelDigits - length : 0;
    const size_t size = prefix.size() + zeros + length + 1;
    char* text = static_cast<char*>(m_arena.allocate(size, 1));
    char* out = std::copy(prefix.begin(), prefix.end(), text);
    out = std::fill_n(out, zeros, '0');
    out = std::copy(digits, end, out);
    *out = ':';
    return {text, size};
}

int Compiler::nextToken(MOSSYSTYPE* value)
{
    const int32_t code = m_lexer.nextToken();
    // Bytes above 127 come as negative codes, which the parser would take
    // for end of input and silently drop the rest of the file.
    if (code < 0)
        return TOKEN_MOSSYUNDEF;
    const TokenValue& token = m_lexer.value();
    switch (code) {
    case TK_IDENTIFIER:
    case TK_STRING_LITERAL:
        value->text = {.data = token.text.data(), .size = token.text.size()};
        // The parser may read the next token before it uses this one's
        // text: a text in the lexer's buffer is copied into the arena. Most
        // texts are slices of the file's text, which outlives the parse.
        if (!token.sourceText && !token.text.empty()) {
            char* copy = static_cast<char*>(m_arena.allocate(token.text.size(), 1));
            std::memcpy(copy, token.text.data(), token.text.size());
            value->text.data = copy;
        }
        break;
    case TK_INTEGER: value->integer = token.integer; break;
    case TK_FLOAT: value->number = token.number; break;
    default: break;
    }
    return code;
}

void Compiler::addFolder(const std::string& folder) { m_host.addFolder(folder); }

void Compiler::pragma(const std::string& name)
{
    if (name == "dumpFunction")
        currentFunction()->dump = true;
    else
        logWarning("Unknown PRAGMA(\"%s\")", name.c_str());
}

void Compiler::setRootBody(StatementList* body) { m_functionStack.front()->body = body; }

void Compiler::fail(const std::string& message) { report(m_lexer.tokenLine(), message); }

void Compiler::lexerError(int line, const char* message) { report(line, message); }

GGString* Compiler::currentFunctionName()
{
    m_functionNameString = GGRef<GGString>(stringWithText(currentFunction()->name.c_str()));
    return m_functionNameString.get();
}

void Compiler::report(int line, const std::string& message)
{
    if (m_quiet == Quiet::No) {
        m_lastError = "Line " + std::to_string(line) + ": " + message;
        m_host.compileError(m_fileName, line, message);
    }
    throw Unwind{};
}

} // namespace Mossy
