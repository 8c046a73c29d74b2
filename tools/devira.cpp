// devira: the archive tool. Packs files into an archive, lists it, extracts
// it and prints single entries. A thin main over velmora_core: packing goes
// through GGArchiveWriter, reading through the engine's own archive loader
// and read streams, so what devira extracts is what the game would load.
#include "ToolCommands.h"

#include "core/GGArchive.h"
#include "core/GGArchiveScramble.h"
#include "core/GGArchiveWriter.h"
#include "core/GGData.h"
#include "core/GGFileIO.h"
#include "core/GGLog.h"
#include "core/GGReadStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Passed as the tool name to usageError and runTool; failure() writes the same "devira: " prefix
// itself.
constexpr const char* kTool = "devira";

// Operands in command-line order as runCommand accepted them; guid stays null unless --guid was
// given, and runPack hands it to finish() either way.
struct Arguments {
    std::vector<const char*> operands;
    const char* guid = nullptr;
};

// One subcommand: runCommand admits between minimumOperands and maximumOperands operands, offers
// --guid only when takesGuid is set, then calls run, whose return value becomes the exit code.
struct Command {
    std::string_view name;
    const char* usage;
    const char* help;
    size_t minimumOperands;
    size_t maximumOperands;
    bool takesGuid;
    int (*run)(const Arguments& args);
};

// Prints "devira: ", the formatted message and a newline to standard error, and returns
// kExitFailure so a caller can write return failure(...); the format attribute lets the compiler
// check the arguments against the format string.
[[gnu::format(printf, 1, 2)]] int failure(const char* format, ...)
{
    std::fputs("devira: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return kExitFailure;
}

// Names come from the archive, which is outside input: a name is written
// into the target folder only when it is a plain file name there.
bool isPlainFileName(std::string_view name)
{
    // Rejects the empty name, the two dot names and any name holding a forward or back slash, so
    // folder / name can only name a file directly inside the folder; "a.png" passes, "../a.png"
    // and "sub\a.png" do not.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

// Reads the whole file in one call; nullopt means the open or the read failed, with errno
// describing why.
std::optional<std::vector<uint8_t>> readWholeFile(const char* path)
{
    std::optional<GGOpenedFile> file = openForReading(path);
    if (!file)
        return std::nullopt;
    // The buffer is sized from the size the open reported, so a file whose length changes before
    // the read shows up as a count mismatch below.
    std::vector<uint8_t> bytes(static_cast<size_t>(file->size));
    const int64_t got = readFileAt(file->handle, 0, bytes);
    if (got != file->size) {
        // A short read is not an error from the read itself, so errno is set to EIO to give
        // runPack's strerror(errno) a message; a negative count leaves errno as it is.
        if (got >= 0)
            errno = EIO;
        return std::nullopt;
    }
    return bytes;
}

// Every regular file under each input, folders walked in name order, so the
// same inputs always give the same archive.
std::optional<std::vector<fs::path>> collectInputs(const std::vector<const char*>& inputs,
                                                   const fs::path& output)
{
    // Files are appended input by input, so operand order is kept and only the files found under
    // one folder are sorted among themselves.
    std::vector<fs::path> files;
    for (const char* input : inputs) {
        std::error_code failed;
        // status() follows symbolic links; a missing input is neither folder nor regular file, so
        // it falls to the last branch with failed set and its message printed.
        const fs::file_status status = fs::status(input, failed);
        if (fs::is_directory(status)) {
            std::vector<fs::path> found;
            // Iteration stops at the first error; entries that are not regular files, such as the
            // subfolders themselves, are skipped.
            for (fs::recursive_directory_iterator it(input, failed), end; !failed && it != end;
                 it.increment(failed)) {
                if (it->is_regular_file(failed))
                    found.push_back(it->path());
            }
            if (failed) {
                failure("cannot read %s: %s", input, failed.message().c_str());
                return std::nullopt;
            }
            // Directory iteration order is not specified, so sorting the paths is what makes the
            // entry order repeatable.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(status)) {
            files.emplace_back(input);
        } else {
            // An input that exists but is neither a folder nor a regular file, such as a device,
            // leaves no error code, hence the fixed text.
            failure("cannot read %s: %s", input, failed ? failed.message().c_str() : "not a file or folder");
            return std::nullopt;
        }
    }
    // An old archive inside a packed folder is not packed into the new one.
    std::erase_if(files, [&](const fs::path& file) {
        // equivalent() fails when OUT does not exist yet; the error is ignored and the file kept.
        // With "pack data/game.arc data" the existing data/game.arc is dropped from the list.
        std::error_code ignored;
        return fs::equivalent(file, output, ignored);
    });
    return files;
}

int runPack(const Arguments& args)
{
    // operands[0] is OUT and the rest are inputs; the table's minimum of two guarantees at least
    // one input.
    const char* output = args.operands[0];
    const std::optional<std::vector<fs::path>> inputs =
        collectInputs({args.operands.begin() + 1, args.operands.end()}, output);
    if (!inputs)
        return kExitFailure;
    // A non-empty error() right after construction means the writer could not start, and nothing
    // is packed.
    GGArchiveWriter writer(output);
    if (!writer.error().empty())
        return failure("%s", writer.error().c_str());
    for (const fs::path& input : *inputs) {
        // The entry is named by the file name alone, so folders are flattened: data/a/x.png
        // becomes x.png. A POSIX file name may hold a backslash, which the check below refuses.
        const std::string name = input.filename().string();
        if (!isPlainFileName(name))
            return failure("cannot pack %s: the entry name '%s' holds a path separator", input.c_str(),
                           name.c_str());
        const std::optional<std::vector<uint8_t>> bytes = readWholeFile(input.c_str());
        if (!bytes)
            return failure("cannot read %s: %s", input.c_str(), std::strerror(errno));
        // The first failing file ends the run, and finish() is then never called.
        if (!writer.addEntry(name, *bytes))
            return failure("cannot pack %s: %s", input.c_str(), writer.error().c_str());
    }
    if (!writer.finish(args.guid))
        return failure("%s", writer.error().c_str());
    return kExitOk;
}

// The archive's directory, with a message when it cannot be used.
std::optional<std::vector<GGArchiveEntryInfo>> readListing(const char* archive)
{
    // Checked first so a missing archive gets the system's no-such-file text instead of a bare
    // status number.
    if (!fileExists(archive)) {
        failure("cannot open %s: %s", archive, std::strerror(ENOENT));
        return std::nullopt;
    }
    // Any status other than kArchiveOk is reported with its number and no entries are returned.
    GGArchiveListing listing = listArchive(archive);
    if (listing.status != kArchiveOk) {
        failure("%s is not a usable archive (status %d)", archive, listing.status);
        return std::nullopt;
    }
    // The entries are moved out of the listing rather than copied.
    return std::move(listing.entries);
}

bool openForLoading(const char* archive)
{
    // Opens the archive through the engine's own loader, as the game does, with quiet logging and
    // on-disk caching; runExtract and runCat call this before loadEntry.
    const int status = openArchive(archive, GGArchiveLogging::Quiet, GGArchiveCaching::OnDisk);
    if (status == kArchiveOk)
        return true;
    failure("%s is not a usable archive (status %d)", archive, status);
    return false;
}

// The entry's plain bytes, read the way the game reads it: sound banks
// through a stream, everything else whole.
std::optional<std::vector<uint8_t>> loadEntry(const char* name)
{
    // The read path is chosen by the entry's scramble form, not by its extension: WholeBuffer
    // entries are loaded whole, every other form goes through a stream.
    if (scrambleFormForEntry(name) == GGScrambleForm::WholeBuffer) {
        const GGData* data = loadFile(name, GGLanguageLookup::AsNamed);
        if (!data)
            return std::nullopt;
        // The bytes are copied out of the GGData into a vector the caller owns.
        return std::vector<uint8_t>(data->bytes(), data->bytes() + data->length());
    }
    GGStreamOpening opening = openStream(name);
    if (opening.status != kArchiveOk)
        return std::nullopt;
    // The stream reports the plain size up front, so one read fills the buffer; any shorter count
    // counts as failure.
    std::vector<uint8_t> bytes(static_cast<size_t>(opening.size));
    if (readStream(*opening.stream, bytes) != opening.size)
        return std::nullopt;
    return bytes;
}

int runList(const Arguments& args)
{
    const std::optional<std::vector<GGArchiveEntryInfo>> entries = readListing(args.operands[0]);
    if (!entries)
        return kExitFailure;
    // One line per entry with decimal numbers, e.g. "music.bank 4096 120000".
    for (const GGArchiveEntryInfo& entry : *entries)
        std::printf("%s %lld %lld\n", entry.name.c_str(), static_cast<long long>(entry.offset),
                    static_cast<long long>(entry.size));
    // Flushing surfaces write errors, such as a full disk or closed pipe, that printf left sitting
    // in the buffer.
    return std::fflush(stdout) == 0 ? kExitOk : failure("cannot write standard output");
}

int runExtract(const Arguments& args)
{
    const char* archive = args.operands[0];
    const fs::path folder = args.operands[1];
    const std::optional<std::vector<GGArchiveEntryInfo>> entries = readListing(archive);
    if (!entries)
        return kExitFailure;
    // Checked before anything is written, so a hostile archive leaves no
    // partial extraction behind.
    for (const GGArchiveEntryInfo& entry : *entries) {
        // Every name is checked before the folder is made or any entry loaded.
        if (!isPlainFileName(entry.name))
            return failure("refusing to extract '%s' from %s: an entry name must be a plain file name",
                           entry.name.c_str(), archive);
        if (entry.name.size() > kMaxPackedNameLength)
            return failure("cannot extract '%s' from %s: the name is too long to look up", entry.name.c_str(),
                           archive);
    }
    if (!openForLoading(archive))
        return kExitFailure;
    std::error_code failed;
    // create_directories reports no error when the folder already exists.
    fs::create_directories(folder, failed);
    if (failed)
        return failure("cannot make %s: %s", folder.c_str(), failed.message().c_str());
    for (const GGArchiveEntryInfo& entry : *entries) {
        // The pool scope is made anew for each entry and ends with its loop pass.
        const GGPoolScope pool;
        const std::optional<std::vector<uint8_t>> bytes = loadEntry(entry.name.c_str());
        // A failure stops the run, but files written in earlier passes stay in the folder.
        if (!bytes)
            return failure("cannot read '%s' from %s", entry.name.c_str(), archive);
        // entry.name passed isPlainFileName above, so target lies directly inside folder.
        const fs::path target = folder / entry.name;
        if (!writeFile(target.c_str(), *bytes, 0))
            return failure("cannot write %s", target.c_str());
    }
    return kExitOk;
}

int runCat(const Arguments& args)
{
    const char* archive = args.operands[0];
    const char* name = args.operands[1];
    // cat reads no listing, so it makes its own existence check for the clearer message.
    if (!fileExists(archive))
        return failure("cannot open %s: %s", archive, std::strerror(ENOENT));
    if (!openForLoading(archive))
        return kExitFailure;
    // A name missing from the loaded archive gets its own message instead of a generic read
    // failure.
    if (!contentExists(name))
        return failure("%s holds no entry named '%s'", archive, name);
    const std::optional<std::vector<uint8_t>> bytes = loadEntry(name);
    if (!bytes)
        return failure("cannot read '%s' from %s", name, archive);
    // An empty entry counts as written without calling fwrite; the flush still runs, so output
    // errors are reported either way.
    const bool written =
        bytes->empty() || std::fwrite(bytes->data(), 1, bytes->size(), stdout) == bytes->size();
    if (!written || std::fflush(stdout) != 0)
        return failure("cannot write standard output");
    return kExitOk;
}

// runCommand takes from a row its operand bounds, whether --guid is offered, and the function to
// run; pack has no upper bound (SIZE_MAX), the others take exactly one or two operands.
constexpr Command kCommands[] = {
    {"pack", "pack OUT FILE|DIR... [--guid TEXT]",
     "Packs the files, and every file under each folder, into the archive OUT. Each entry is named after its "
     "file (names must differ in more than case); sound banks (.bank) are scrambled for streaming. --guid "
     "stores an archive identifier.",
     2, SIZE_MAX, true, runPack},
    {"list", "list ARCHIVE", "Prints one line per entry: name, offset and size in bytes.", 1, 1, false,
     runList},
    {"extract", "extract ARCHIVE DIR",
     "Writes every entry of ARCHIVE, decoded, into DIR (made when missing).", 2, 2, false, runExtract},
    {"cat", "cat ARCHIVE NAME", "Writes the decoded bytes of the entry NAME (any case) to standard output.",
     2, 2, false, runCat},
};

// The only option; runCommand offers it only to commands with takesGuid set.
constexpr ToolOption kGuidOption[] = {{"--guid", "--guid needs a text"}};

int runCommand(const Command& command, int argc, char** argv)
{
    Arguments args;
    // first(0) yields an empty option list, so list, extract and cat are given no options at all.
    const std::span<const ToolOption> options = std::span(kGuidOption).first(command.takesGuid ? 1 : 0);
    const auto takeGuid = [&](const ToolOption&, const char* value) -> std::optional<int> {
        // A second --guid is a usage error rather than silently replacing the first.
        if (args.guid)
            return usageError(kTool, command.usage, "more than one --guid");
        args.guid = value;
        return std::nullopt;
    };
    const auto takeOperand = [&](const char* operand) -> std::optional<int> {
        // Refuses the operand that would pass the maximum: for list, whose maximum is 1, "list a
        // b" stops at b and names it.
        if (args.operands.size() == command.maximumOperands)
            return usageError(kTool, command.usage, "unexpected argument ", operand);
        args.operands.push_back(operand);
        return std::nullopt;
    };
    // A value from the walk is an exit code that ends the command, such as a usage error returned
    // by either callback.
    if (const std::optional<int> stop =
            walkCommandArguments(kTool, command, options, argc, argv, takeGuid, takeOperand))
        return *stop;
    // Too few operands is only known once every argument is read: "extract a.arc" stops here.
    if (args.operands.size() < command.minimumOperands)
        return usageError(kTool, command.usage, "missing arguments");
    return command.run(args);
}

} // namespace

int main(int argc, char** argv)
{
    // Hands the command table and runCommand to runTool; main's exit code is whatever runTool
    // returns.
    return runTool(kTool, std::span<const Command>(kCommands), argc, argv, runCommand,
                   ToolReports::PrintedLines);
}
