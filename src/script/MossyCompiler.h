// The Mossy compiler's driver: runs the lexer and the grammar over a file and
// every file it imports, then code generation, the optimizer and the bundle
// writer; owns the tree and functions of one compile, and is the single
// place compile errors are reported and unwound from. Building nodes, scopes
// and folding live in MossyBuild, MossyScope and MossyFold.
#pragma once

#include "script/MossyLexer.h"
#include "script/MossyOptimizer.h"
#include "script/MossyTree.h"

#include <cstdint>
#include <deque>
#include <memory_resource>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

union MOSSYSTYPE;

namespace Mossy {

// What a compile asks of the program around it: where errors go, where
// imported files come from, what addfolder does. Each method's default is
// what a compile does on its own, so a host overrides only what it serves.
class CompilerHost {
  public:
    virtual ~CompilerHost() = default;

    // Every reported compile error: file name, token line, message. The
    // compiler has already kept it for lastError(); by default it is logged.
    virtual void compileError(const std::string& file, int line, const std::string& message);
    // The preprocessed text of an imported file, or nothing when it cannot be
    // opened (the compile then fails with "Can't open file"). None by default.
    virtual std::optional<std::string> loadFile(const std::string& fileName);
    // The folder named by addfolder; ignored by default.
    virtual void addFolder(const std::string& folder);
};

enum class Quiet { No, Yes };

class Compiler final : public LexerHost {
  public:
    // The host is not owned and outlives the compiler; null takes every default.
    explicit Compiler(CompilerHost* host);
    ~Compiler();
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // Parses the preprocessed text and every file it imports, generates and
    // finishes every function's code and writes the bundle (bundle()). False
    // when the compile failed; the error has been reported unless the
    // compiler is quiet. The functions stay readable until the compiler goes.
    [[nodiscard]] bool compile(std::string_view text, const std::string& fileName, int startLine);

    void setQuiet(Quiet quiet) { m_quiet = quiet; }
    // "Line %d: message" of the last error reported.
    const std::string& lastError() const { return m_lastError; }
    // Every function of the compile in creation order; each file's
    // "$root$" function comes before the functions it defines.
    const std::vector<Function*>& functions() const { return m_functions; }

    // Reports a compile error at the current token line and unwinds to
    // compile. Never returns.
    [[noreturn]] void fail(const std::string& message);
    // The same at the line of the node being generated.
    [[noreturn]] void failAt(int line, const std::string& message) { report(line, message); }

    // The optimizer passes to run (MossyOptimizer's flag bits); all by default.
    void setOptimizationFlags(int flags) { m_optimizationFlags = flags; }
    // Resolves the labels of a list built by hand and encodes it, reporting
    // and unwinding as a compile does; false when either step fails. Lists
    // generated from source always name their own labels and writable codes,
    // so this is the way to reach those two failures.
    [[nodiscard]] bool encodeList(OpcodeList& code, EncodedCode& encoded);

    // The compiled bundle of the last successful compile.
    const std::vector<uint8_t>& bundle() const { return m_bundle; }

    // Allocates a tree item that lives as long as the compiler; nodes get
    // the current token line.
    template <typename T, typename... Args> T* make(Args&&... args)
    {
        // The slot comes first so a failed push never leaves a live item unlisted.
        m_arenaItems.push_back(nullptr);
        T* raw = new (m_arena.allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
        m_arenaItems.back() = raw;
        if constexpr (std::is_base_of_v<Node, T>)
            raw->line = m_lexer.tokenLine();
        return raw;
    }

    // The memory tree items draw on; lists inside them use it too.
    std::pmr::memory_resource* arena() { return &m_arena; }

    Function* currentFunction() const { return m_functionStack.back(); }
    // A new function whose parent is the current one; it joins the
    // all-functions list.
    Function* createFunction(std::string_view name, ParamList* params);
    void pushFunction(Function* function);
    void popFunction();
    // "prefix" followed by the next label number in six digits and ":",
    // kept as long as the compiler.
    Label nextLabel(std::string_view prefix);
    // The next label number itself, for names that are not labels.
    int nextLabelNumber() { return ++m_labelCounter; }

    // Bridge for the generated parser: the next token with its value.
    int nextToken(MOSSYSTYPE* value);
    [[noreturn]] void syntaxError(const std::string& message) { fail(message); }

    // An import is read once the file naming it is parsed; a file that
    // cannot be opened is reported at the import's own line.
    void queueImport(const std::string& fileName)
    {
        m_importQueue.push_back({fileName, m_fileName, m_lexer.tokenLine()});
    }
    void addFolder(const std::string& folder);
    void pragma(const std::string& name);
    void setRootBody(StatementList* body);

    // LexerHost
    void lexerError(int line, const char* message) override;
    GGString* currentFunctionName() override;

  private:
    struct Unwind {};

    [[noreturn]] void report(int line, const std::string& message);
    void startFile(std::string_view text, const std::string& fileName);
    void parseQueuedFiles();
    void generate();
    void makeCurrent(Function& function);

    CompilerHost& m_host;
    Lexer m_lexer;
    Quiet m_quiet = Quiet::No;
    int m_startLine = 1;
    std::string m_text;
    std::string m_fileName;
    GGRef<GGString> m_fileNameString;
    GGRef<GGString> m_functionNameString;
    std::string m_lastError;
    std::vector<Function*> m_functionStack;
    std::vector<Function*> m_functions;
    struct QueuedImport {
        std::string fileName;
        std::string importer;
        int line = 0;
    };
    std::deque<QueuedImport> m_importQueue;
    int m_labelCounter = 0;
    int m_optimizationFlags = kAllOptimizations;
    std::vector<uint8_t> m_bundle;
    // Tree items are many and small: they are carved out of one growing
    // buffer so the end of a compile releases a few blocks instead of
    // freeing every node; the list runs their destructors first.
    std::pmr::monotonic_buffer_resource m_arena;
    std::vector<TreeItem*> m_arenaItems;
};

// The compiler whose compile is running, or null between compiles.
Compiler* currentCompiler();

} // namespace Mossy
