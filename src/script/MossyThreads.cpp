// The thread list, the scheduler, host calls into scripts, the compiled-text
// cache and the boot of the scripts.
#include "script/MossyThreads.h"

#include "core/GGArchive.h"
#include "core/GGData.h"
#include "core/GGLog.h"
#include "core/GGPreprocessor.h"
#include "script/MossyCompiler.h"

#include <climits>
#include <functional>
#include <unordered_map>

namespace Mossy {

namespace {

// Ids start here and wrap back here after INT_MAX, so 0, which means no current record, is never
// handed out.
constexpr int kFirstThreadId = 10000;
// Values past the fifth are neither pushed nor counted as arguments.
constexpr size_t kMaxHostValues = 5;

std::vector<std::unique_ptr<ThreadRecord>> gThreadList;
// The current record is held by id, so a record erased from the list leaves nothing dangling; 0
// means none.
int gCurrentRecordId = 0;
int gNextThreadId = kFirstThreadId;
WaitHook gWaitHook = nullptr;
DebuggerStoppedHook gDebuggerStopped = nullptr;
ThreadEndedHook gThreadEnded = nullptr;
AddFolderHook gAddFolder = nullptr;

// Compiled texts by their text: the guid of their root prototype. Keyed by
// the whole text, so two texts never share code through a hash collision.
std::unordered_map<std::string, std::string>& compiledTexts()
{
    static std::unordered_map<std::string, std::string> texts;
    return texts;
}

// Source lines by file name, kept for cachedSourceLine.
std::unordered_map<std::string, std::vector<std::string>>& sourceCache()
{
    static std::unordered_map<std::string, std::vector<std::string>> cache;
    return cache;
}

int takeThreadId()
{
    const int id = gNextThreadId;
    gNextThreadId = gNextThreadId == INT_MAX ? kFirstThreadId : gNextThreadId + 1;
    return id;
}

bool pushValues(Thread& thread, std::span<const Value> values)
{
    // Stops at the first failed push; values already pushed stay on the thread.
    for (size_t i = 0; i < values.size() && i < kMaxHostValues; ++i) {
        if (!thread.pushValue(values[i]))
            return false;
    }
    return true;
}

void enterSourceLines(const std::string& name, std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Running while start <= size gives a final empty line after a trailing newline: "a\nb\n"
    // becomes "a", "b", "", and empty text becomes one empty line.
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
    // Entering a file again replaces its old lines.
    sourceCache()[name] = std::move(lines);
}

// Loads compiled text into the machine, or finds it in the cache.
Prototype* prototypeForText(const char* text, bool quiet, bool preprocess, const char* name, int startLine)
{
    MossyVM* vm = MossyVM::current();
    if (!vm || !text)
        return nullptr;
    vm->clearError();
    // The key is the raw text alone, so name, startLine and the preprocess flag do not change
    // which entry is found.
    auto cached = compiledTexts().find(text);
    if (cached != compiledTexts().end()) {
        if (Prototype* proto = vm->prototype(cached->second))
            return proto;
    }
    std::string source = text;
    if (preprocess) {
        const char* output = ::preprocess(text, nullptr, 0, name);
        if (!output)
            return nullptr;
        source = output;
    }
    const std::vector<uint8_t> bundle = compileScriptText(source, name ? name : "exec", startLine, quiet);
    if (bundle.empty())
        return nullptr;
    Prototype* proto = vm->loadBundle(bundle);
    // Only a bundle that loaded is cached.
    if (proto)
        compiledTexts()[text] = proto->guid;
    return proto;
}

} // namespace

// The value is retained for the ref's whole life and released in the destructor.
GGMossyRef::GGMossyRef(const Value& value) : m_value(value) { retain(m_value); }

GGMossyRef::~GGMossyRef() { release(m_value); }

GGMossyRef* GGMossyRef::make(const Value& value) { return new GGMossyRef(value); }

std::vector<std::unique_ptr<ThreadRecord>>& threadList() { return gThreadList; }

ThreadRecord* currentThreadRecord()
{
    return gCurrentRecordId ? findThreadRecord(gCurrentRecordId) : nullptr;
}

void setCurrentThreadRecord(ThreadRecord* record) { gCurrentRecordId = record ? record->id : 0; }

ThreadRecord* findThreadRecord(int id)
{
    for (auto& record : gThreadList) {
        if (record->id == id)
            return record.get();
    }
    return nullptr;
}

ThreadRecord* findThreadRecord(const Thread* thread)
{
    for (auto& record : gThreadList) {
        if (record->thread.get() == thread)
            return record.get();
    }
    return nullptr;
}

// Records are held by unique_ptr, so the returned reference stays valid while the vector grows,
// until the sweep in updateThreads erases it.
ThreadRecord& addThreadRecord(std::unique_ptr<Thread> thread, bool global, bool pauseable)
{
    auto record = std::make_unique<ThreadRecord>();
    record->thread = std::move(thread);
    record->global = global;
    record->pauseable = pauseable;
    record->id = takeThreadId();
    gThreadList.push_back(std::move(record));
    return *gThreadList.back();
}

// Ids restart at 10000, and the compiled-text cache goes with the records.
void clearThreadList()
{
    gThreadList.clear();
    gCurrentRecordId = 0;
    gNextThreadId = kFirstThreadId;
    compiledTexts().clear();
}

void setWaitHook(WaitHook hook) { gWaitHook = hook; }

void setDebuggerStoppedHook(DebuggerStoppedHook hook) { gDebuggerStopped = hook; }

void setThreadEndedHook(ThreadEndedHook hook) { gThreadEnded = hook; }

void setAddFolderHook(AddFolderHook hook) { gAddFolder = hook; }

int updateThreads(float dt)
{
    // ran stops a record from running twice in one update.
    for (auto& record : gThreadList)
        record->ran = false;
    // Records started during the update are appended; only the ones there
    // at the start are visited, by id since the list may move. The id list
    // is kept between frames so an update allocates nothing.
    static std::vector<int> ids;
    ids.clear();
    for (auto& record : gThreadList)
        ids.push_back(record->id);
    for (int id : ids) {
        // Checked before each record; returning here leaves the rest unrun and the finished
        // records for a later sweep.
        if (gDebuggerStopped && gDebuggerStopped()) {
            gCurrentRecordId = 0;
            return -1;
        }
        ThreadRecord* record = findThreadRecord(id);
        if (!record)
            continue;
        // The record is current even when it is skipped below, so the wait hook sees it.
        setCurrentThreadRecord(record);
        if (record->ran || record->finished || record->pauseCount)
            continue;
        // Time counts down before the other waits are checked, even while a thread or hook wait
        // holds: 0.5 with dt 0.2 goes 0.3, 0.1, then clamps to 0.
        if (record->time != 0) {
            record->time -= dt;
            if (record->time < 0)
                record->time = 0;
        }
        // A thread wait holds while the target's record exists; a target of 0 never holds.
        if (record->waitType == kWaitThread && record->waitTarget != 0 &&
            findThreadRecord(record->waitTarget))
            continue;
        if (gWaitHook && gWaitHook(*record))
            continue;
        if (record->time != 0)
            continue;
        // frames 3 skips two visits and runs on the third; 0 runs at once.
        if (record->frames != 0 && --record->frames != 0)
            continue;
        // Reset so the thread runs again next frame (frames 1 drops to 0) unless the script sets a
        // new wait.
        record->waitType = kWaitNone;
        record->time = 0;
        record->frames = 1;
        record->ran = true;
        Thread* thread = record->thread.get();
        const MossyVM* vm = thread->vm();
        // A machine with an error runs no threads, though the record already counts as ran.
        if (vm->errorCode())
            continue;
        if (thread->run() == kThreadFinished) {
            // Found again by id, since running the script may have changed the list.
            if (ThreadRecord* again = findThreadRecord(id))
                again->finished = true;
        }
    }
    gCurrentRecordId = 0;
    for (size_t i = 0; i < gThreadList.size();) {
        if (!gThreadList[i]->finished) {
            ++i;
            continue;
        }
        // Moved out before the erase, so gThreadEnded runs with the record already out of the list
        // and it is freed after the call.
        std::unique_ptr<ThreadRecord> record = std::move(gThreadList[i]);
        gThreadList.erase(gThreadList.begin() + static_cast<std::ptrdiff_t>(i));
        if (gThreadEnded)
            gThreadEnded(record->id);
    }
    return 0;
}

// Only marks; the records go at the next update's sweep.
void stopLocalThreads()
{
    for (auto& record : gThreadList) {
        if (!record->global)
            record->finished = true;
    }
}

void stopThread(int id)
{
    if (ThreadRecord* record = findThreadRecord(id))
        record->finished = true;
}

GGMossyRef* callScript(Table* table, const char* name, std::span<const Value> values)
{
    MossyVM* vm = MossyVM::current();
    if (!vm || !name)
        return nullptr;
    Table* self = table ? table : vm->rootTable();
    // lookupSafe checks the table and its delegates only, not its parents.
    Value* member = self->lookupSafe(String::intern(name));
    if (!member || member->kind != kClosure)
        return nullptr;
    // Runs synchronously on a thread that lives only for this call and gets no record.
    Thread thread(vm);
    if (!pushValues(thread, values))
        return nullptr;
    if (thread.callFunction(self, member->closure, static_cast<int>(std::min(values.size(), kMaxHostValues)),
                            true) != kCallReturned)
        return nullptr;
    Value result = thread.pop();
    GGMossyRef* ref = autorelease(GGMossyRef::make(result));
    // The popped value's reference is dropped because the GGMossyRef holds its own.
    release(result);
    return ref;
}

int runOnNewRecord(bool global, bool pauseable, const std::function<int(ThreadRecord&)>& begin)
{
    MossyVM* vm = MossyVM::current();
    if (!vm)
        return 0;
    // The previous current record is saved by id and restored whatever begin returns.
    const int previous = gCurrentRecordId;
    ThreadRecord& record = addThreadRecord(std::make_unique<Thread>(vm), global, pauseable);
    const int id = record.id;
    setCurrentThreadRecord(&record);
    const int result = begin(record);
    gCurrentRecordId = previous;
    if (result == kThreadSuspended)
        return id;
    // Found again by id, since begin may have changed the list.
    if (ThreadRecord* again = findThreadRecord(id))
        again->finished = true;
    return 0;
}

int startScript(const char* name, std::span<const Value> values)
{
    MossyVM* vm = MossyVM::current();
    if (!vm || !name)
        return 0;
    Value* member = vm->rootTable()->lookupSafe(String::intern(name));
    if (!member || member->kind != kClosure)
        return 0;
    // Copied because member points into the table's nodes, which a rebuild during the call can
    // move.
    const Value closure = *member;
    // Global and pauseable; the id is discarded and startScript always returns 0.
    runOnNewRecord(true, true, [&](ThreadRecord& record) {
        if (!pushValues(*record.thread, values))
            return static_cast<int>(kErrorStack);
        return record.thread->callFunction(vm->rootTable(), closure.closure,
                                           static_cast<int>(std::min(values.size(), kMaxHostValues)), false);
    });
    return 0;
}

int startClosure(const Value& closure)
{
    if (closure.kind != kClosure)
        return 0;
    // Global but not pauseable, no self and no arguments; the id comes back only if the closure
    // suspends.
    return runOnNewRecord(true, false, [&](ThreadRecord& record) {
        return record.thread->callFunction(nullptr, closure.closure, 0, false);
    });
}

GGMossyRef* execText(const char* text, bool quiet, bool preprocess, const char* name, int startLine)
{
    Prototype* proto = prototypeForText(text, quiet, preprocess, name, startLine);
    if (!proto)
        return nullptr;
    Value result;
    MossyVM* vm = MossyVM::current();
    // Runs the text to its end now and takes its result, without a thread record.
    vm->run(proto, true, quiet, &result);
    GGMossyRef* ref = autorelease(GGMossyRef::make(result));
    release(result);
    return ref;
}

int execTextThread(const char* text, bool quiet, bool preprocess, const char* name, int startLine)
{
    Prototype* proto = prototypeForText(text, quiet, preprocess, name, startLine);
    if (!proto)
        return 0;
    return runOnNewRecord(true, false, [&](ThreadRecord& record) {
        record.thread->setQuiet(quiet);
        const int started = record.thread->start(proto, false);
        // A non-zero result from start becomes begin's result, so the record is finished without
        // running.
        return started == 0 ? record.thread->run() : started;
    });
}

std::unique_ptr<std::string> loadScriptSource(const std::string& name, int* status)
{
    *status = 0;
    // A missing file and a failed load both give -101.
    if (!contentExists(name.c_str())) {
        *status = -101;
        return nullptr;
    }
    GGData* data = loadFile(name.c_str());
    if (!data) {
        *status = -101;
        return nullptr;
    }
    const std::string raw(reinterpret_cast<const char*>(data->bytes()), static_cast<size_t>(data->length()));
    // The raw text goes into the source cache, before preprocessing.
    enterSourceLines(name, raw);
    const char* output = ::preprocess(raw.c_str(), nullptr, 0, name.c_str());
    if (!output) {
        *status = -1;
        return nullptr;
    }
    return std::make_unique<std::string>(output);
}

const std::string* cachedSourceLine(const std::string& file, int line)
{
    auto found = sourceCache().find(file);
    if (found == sourceCache().end() || line < 1 || static_cast<size_t>(line) > found->second.size())
        return nullptr;
    // Lines are numbered from 1; the pointer lasts until that file is entered again.
    return &found->second[static_cast<size_t>(line) - 1];
}

std::vector<uint8_t> compileScriptText(const std::string& text, const std::string& name, int startLine,
                                       bool quiet)
{
    MossyVM* vm = MossyVM::current();
    auto report = [vm, quiet](const std::string& file, int line, const std::string& message) {
        if (!quiet && vm && vm->handlers().compileError)
            vm->handlers().compileError(message.c_str(), file.c_str(), line);
    };
    // Imports go through loadScriptSource, so they are cached and preprocessed like main scripts;
    // any failure becomes nullopt.
    auto loadImport = [](const std::string& file) -> std::optional<std::string> {
        int status = 0;
        std::unique_ptr<std::string> source = loadScriptSource(file, &status);
        if (!source)
            return std::nullopt;
        return std::move(*source);
    };
    Compiler compiler(report, loadImport, [](const std::string& folder) {
        if (gAddFolder)
            gAddFolder(folder.c_str());
    });
    if (quiet)
        compiler.setQuiet(Quiet::Yes);
    if (!compiler.compile(text, name, startLine))
        return {};
    return compiler.bundle();
}

std::string groupThousands(uint64_t value)
{
    std::string digits = std::to_string(value);
    // Commas go in from the right: "1234567" gets one at 4, then at 1, giving "1,234,567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

int bootScripts(const char* bundleName)
{
    MossyVM* vm = MossyVM::current();
    if (!vm)
        return -1;
    int status = 0;
    // Any failure with the defines is ignored and boot goes on.
    if (contentExists("Defines.mossy")) {
        if (std::unique_ptr<std::string> defines = loadScriptSource("Defines.mossy", &status)) {
            const std::vector<uint8_t> bundle = compileScriptText(*defines, "Defines.mossy", 1, false);
            if (!bundle.empty()) {
                if (Prototype* root = vm->loadBundle(bundle))
                    vm->run(root, false, false);
            }
        }
    }
    std::vector<uint8_t> bundle;
    if (bundleName) {
        if (!contentExists(bundleName))
            return -101;
        GGData* data = loadFile(bundleName);
        if (!data)
            return -101;
        // A bundle file is used as it is, without compiling.
        bundle.assign(data->bytes(), data->bytes() + data->length());
    } else {
        std::unique_ptr<std::string> source = loadScriptSource("Boot.mossy", &status);
        // status is -101 or -1 as set by loadScriptSource.
        if (!source)
            return status;
        bundle = compileScriptText(*source, "Boot.mossy", 1, false);
        if (bundle.empty())
            return -1;
    }
    logMessage("Code size: %s", groupThousands(bundle.size()).c_str());
    Prototype* root = vm->loadBundle(bundle);
    if (!root)
        return -1;
    std::unique_ptr<Thread> thread = vm->run(root, false, false);
    // A thread that comes back from run gets a global, pauseable record, so updateThreads resumes
    // it.
    if (thread)
        addThreadRecord(std::move(thread), true, true);
    return 0;
}

} // namespace Mossy
