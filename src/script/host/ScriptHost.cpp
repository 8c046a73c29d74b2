// The host's calls into scripts, its caches, the boot of the scripts and
// the console hooks.
#include "script/host/ScriptHost.h"

#include "core/GGArchive.h"
#include "core/GGData.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "core/GGPreprocessor.h"
#include "script/MossyCompiler.h"

#include <algorithm>

namespace Mossy {

namespace {

// Host calls pass at most this many values; pushValues and hostValueCount both clip to it, so the
// count given to the call matches what was pushed and extra values are dropped.
constexpr size_t kMaxHostValues = 5;

// The process-wide sheet-frame check new hosts copy.
SheetFrameHook g_defaultSheetFrame = nullptr;
// The host the debug console's script hooks run on (see ScriptHost.h).
ScriptHost* g_consoleHost = nullptr;

// Stops at the first failed push and answers false.
bool pushValues(Thread& thread, std::span<const Value> values)
{
    for (size_t i = 0; i < values.size() && i < kMaxHostValues; ++i) {
        if (!thread.pushValue(values[i]))
            return false;
    }
    return true;
}

int hostValueCount(std::span<const Value> values)
{
    return static_cast<int>(std::min(values.size(), kMaxHostValues));
}

bool consoleExec(const char* text)
{
    // True whenever the text compiled, since execText answers a ref whatever the run did; quiet
    // keeps console text from reporting errors.
    return g_consoleHost && g_consoleHost->execText(text, {.quiet = true}) != nullptr;
}

void consoleToggleTraceCounter()
{
    if (g_consoleHost)
        g_consoleHost->toggleTraceCounter();
}

// Flips tracing and answers the new state; false with no console host.
bool consoleToggleTracing()
{
    if (!g_consoleHost)
        return false;
    g_consoleHost->setTracing(!g_consoleHost->tracing());
    return g_consoleHost->tracing();
}

// A compile run by the host reports through the VM's compile-error handler,
// imports scripts the way boot loads them and hands addfolder to the hooks.
class ScriptCompilerHost final : public CompilerHost {
  public:
    explicit ScriptCompilerHost(ScriptHost& host) : m_host(host) {}

    // Without a compile-error handler on the machine, compile errors are dropped.
    void compileError(const std::string& file, int line, const std::string& message) override
    {
        if (m_host.vm().handlers().compileError)
            m_host.vm().handlers().compileError(message.c_str(), file.c_str(), line);
    }

    // Missing and failed files both give nullopt; the text handed back is preprocessed, as boot's
    // is.
    std::optional<std::string> loadFile(const std::string& fileName) override
    {
        BootStatus status = BootStatus::Ok;
        std::unique_ptr<std::string> source = m_host.loadScriptSource(fileName, &status);
        if (!source)
            return std::nullopt;
        return std::move(*source);
    }

    void addFolder(const std::string& folder) override
    {
        if (m_host.hooks().addFolder)
            m_host.hooks().addFolder(folder.c_str());
    }

  private:
    ScriptHost& m_host;
};

} // namespace

void setDefaultSheetFrameHook(SheetFrameHook hook) { g_defaultSheetFrame = hook; }

ScriptHost::ScriptHost(int refCountBits) : m_vm(refCountBits, this), m_scheduler(m_hooks)
{
    // Copies the process-wide default, so a later setDefaultSheetFrameHook does not reach this
    // host.
    m_hooks.sheetFrame = g_defaultSheetFrame;
}

ScriptHost::~ScriptHost()
{
    // Console hooks go first so the console cannot reach a host being destroyed.
    if (g_consoleHost == this) {
        setConsoleScriptHooks({});
        g_consoleHost = nullptr;
    }
    // The records' threads and the watched values hold values of the
    // machine, which goes last.
    m_scheduler.clear();
    // Releases the watched values while the machine still exists.
    for (Held& value : m_watchValues)
        value = Held();
}

void ScriptHost::installConsoleHooks()
{
    g_consoleHost = this;
    GGConsoleScriptHooks hooks;
    hooks.execText = consoleExec;
    hooks.toggleTraceCounter = consoleToggleTraceCounter;
    hooks.toggleTracing = consoleToggleTracing;
    setConsoleScriptHooks(hooks);
}

void ScriptHost::traceLine(const char* file, int line) const
{
    if (const std::string* text = cachedSourceLine(file, line))
        consolePrint(kConsolePlain, "%s(%d) - %s", file, line, text->c_str());
    else
        consolePrint(kConsolePlain, "%s(%d)", file, line);
}

const Value& ScriptHost::watchedValue(int slot) const
{
    // A static so an out-of-range slot still gets a reference that outlives the call.
    static const Value none{};
    return slot >= 0 && slot < kWatchSlotCount ? m_watchValues[static_cast<size_t>(slot)].get() : none;
}

void ScriptHost::setWatchedValue(int slot, const Value& value)
{
    if (slot >= 0 && slot < kWatchSlotCount)
        m_watchValues[static_cast<size_t>(slot)] = Held(value);
}

void ScriptHost::enterSourceLines(const std::string& name, std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // start <= size keeps a last line after a final newline: "a\r\nb\n" gives "a", "b" and "", and
    // empty text gives one empty line; line n lands at index n-1 for cachedSourceLine.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    // Loading the same file again replaces its lines.
    m_sourceLines[name] = std::move(lines);
}

// Loads compiled text into the machine, or finds it in the cache.
Prototype* ScriptHost::prototypeForText(const char* text, const ExecOptions& options)
{
    if (!text)
        return nullptr;
    // Cleared before the cache lookup, so a cache hit also starts from no error.
    m_vm.clearError();
    // Keyed by the text as given, before preprocessing; a guid the machine no longer resolves
    // falls through to a fresh compile.
    auto cached = m_compiledTexts.find(text);
    if (cached != m_compiledTexts.end()) {
        if (Prototype* proto = m_vm.prototype(cached->second))
            return proto;
    }
    std::string source = text;
    if (options.preprocess) {
        const char* output = ::preprocess(text, nullptr, 0, options.name);
        if (!output)
            return nullptr;
        source = output;
    }
    const std::vector<uint8_t> bundle =
        compileScriptText(source, options.name ? options.name : "exec", options.startLine, options.quiet);
    if (bundle.empty())
        return nullptr;
    Prototype* proto = m_vm.loadBundle(bundle);
    // Only a loaded prototype is cached, so a failed text is compiled again next time.
    if (proto)
        m_compiledTexts[text] = proto->guid;
    return proto;
}

GGMossyRef* ScriptHost::callScript(Table* table, const char* name, std::span<const Value> values)
{
    if (!name)
        return nullptr;
    // With no table the root table is both where the name is looked up and the call's self.
    Table* self = table ? table : m_vm.rootTable();
    Value* member = self->lookupSafe(String::intern(name));
    if (!member || member->kind != kClosure)
        return nullptr;
    // The thread lives only for this call, so a function that waits gives null, as does a failed
    // push or call.
    Thread thread(&m_vm);
    if (!pushValues(thread, values))
        return nullptr;
    if (thread.callFunction(self, member->closure, hostValueCount(values), true) != ThreadState::Returned)
        return nullptr;
    return autorelease(GGMossyRef::make(thread.pop()));
}

int ScriptHost::startScript(const char* name, std::span<const Value> values)
{
    if (!name)
        return 0;
    Value* member = m_vm.rootTable()->lookupSafe(String::intern(name));
    if (!member || member->kind != kClosure)
        return 0;
    // A copy, so the closure does not depend on the table slot after the lookup.
    const Value closure = *member;
    m_scheduler.runOnNewRecord(m_vm, {.global = true, .pauseable = true}, [&](ThreadRecord& record) {
        if (!pushValues(*record.thread, values))
            return ThreadState::Failed;
        return record.thread->callFunction(m_vm.rootTable(), closure.closure, hostValueCount(values), false);
    });
    // 0 even when the thread waits and keeps its record: the id from runOnNewRecord is dropped.
    return 0;
}

int ScriptHost::startClosure(const Value& closure)
{
    if (closure.kind != kClosure)
        return 0;
    return m_scheduler.runOnNewRecord(m_vm, {.global = true, .pauseable = false}, [&](ThreadRecord& record) {
        // No self table and no values.
        return record.thread->callFunction(nullptr, closure.closure, 0, false);
    });
}

GGMossyRef* ScriptHost::execText(const char* text, const ExecOptions& options)
{
    Prototype* proto = prototypeForText(text, options);
    if (!proto)
        return nullptr;
    Held result;
    // The run's outcome is not checked: execText answers null only when the text did not compile.
    m_vm.run(proto, true, options.quiet, &result);
    return autorelease(GGMossyRef::make(std::move(result)));
}

int ScriptHost::execTextThread(const char* text, const ExecOptions& options)
{
    Prototype* proto = prototypeForText(text, options);
    if (!proto)
        return 0;
    return m_scheduler.runOnNewRecord(m_vm, {.global = true, .pauseable = false}, [&](ThreadRecord& record) {
        record.thread->setQuiet(options.quiet);
        // start answers 0 on success; otherwise the thread fails and runOnNewRecord marks the
        // record finished.
        return record.thread->start(proto, false) == 0 ? record.thread->run() : ThreadState::Failed;
    });
}

std::unique_ptr<std::string> ScriptHost::loadScriptSource(const std::string& name, BootStatus* status)
{
    *status = BootStatus::Ok;
    if (!contentExists(name.c_str())) {
        *status = BootStatus::Missing;
        return nullptr;
    }
    // Checked apart from contentExists: a file that exists but fails to load is also Missing.
    GGData* data = loadFile(name.c_str());
    if (!data) {
        *status = BootStatus::Missing;
        return nullptr;
    }
    const std::string raw(reinterpret_cast<const char*>(data->bytes()), static_cast<size_t>(data->length()));
    // Lines are cached from the raw file, before preprocessing, so traces show the file's own
    // text.
    enterSourceLines(name, raw);
    const char* output = ::preprocess(raw.c_str(), nullptr, 0, name.c_str());
    if (!output) {
        *status = BootStatus::Failed;
        return nullptr;
    }
    return std::make_unique<std::string>(output);
}

const std::string* ScriptHost::cachedSourceLine(const std::string& file, int line) const
{
    auto found = m_sourceLines.find(file);
    // line is 1-based: 0, negatives and lines past the end give null.
    if (found == m_sourceLines.end() || line < 1 || static_cast<size_t>(line) > found->second.size())
        return nullptr;
    return &found->second[static_cast<size_t>(line) - 1];
}

std::vector<uint8_t> ScriptHost::compileScriptText(const std::string& text, const std::string& name,
                                                   int startLine, bool quiet)
{
    ScriptCompilerHost compilerHost(*this);
    Compiler compiler(&compilerHost);
    if (quiet)
        compiler.setQuiet(Quiet::Yes);
    // A failed compile gives an empty bundle, which every caller takes as failure.
    if (!compiler.compile(text, name, startLine))
        return {};
    return compiler.bundle();
}

std::string groupThousands(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Commas go in from the right: "1234567" gets one at 4 and then at 1, giving "1,234,567"; 999
    // starts at 0 and gets none.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

BootStatus ScriptHost::bootScripts(const char* bundleName)
{
    BootStatus status = BootStatus::Ok;
    // Defines.mossy is optional and any failure in it is passed over; the main script still boots.
    if (contentExists("Defines.mossy")) {
        if (std::unique_ptr<std::string> defines = loadScriptSource("Defines.mossy", &status)) {
            const std::vector<uint8_t> bundle = compileScriptText(*defines, "Defines.mossy", 1, false);
            if (!bundle.empty()) {
                if (Prototype* root = m_vm.loadBundle(bundle))
                    m_vm.run(root, false, false);
            }
        }
    }
    std::vector<uint8_t> bundle;
    if (bundleName) {
        if (!contentExists(bundleName))
            return BootStatus::Missing;
        GGData* data = loadFile(bundleName);
        if (!data)
            return BootStatus::Missing;
        // The bundle file is used as compiled code, unlike Boot.mossy, which is compiled here.
        bundle.assign(data->bytes(), data->bytes() + data->length());
    } else {
        std::unique_ptr<std::string> source = loadScriptSource("Boot.mossy", &status);
        if (!source)
            return status;
        bundle = compileScriptText(*source, "Boot.mossy", 1, false);
        if (bundle.empty())
            return BootStatus::Failed;
    }
    // Counts bundle bytes; for example, 1234567 is logged as 1,234,567.
    logMessage("Code size: %s", groupThousands(bundle.size()).c_str());
    Prototype* root = m_vm.loadBundle(bundle);
    if (!root)
        return BootStatus::Failed;
    // A thread comes back when the root waits; it then gets a global, pauseable record for
    // updateThreads to resume.
    if (std::unique_ptr<Thread> thread = m_vm.run(root, false, false))
        m_scheduler.add(std::move(thread), {.global = true, .pauseable = true});
    return BootStatus::Ok;
}

} // namespace Mossy
