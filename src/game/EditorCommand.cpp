// The editor command: splitting, the file and line conversions, and the
// program's start and end.
#include "game/EditorCommand.h"

#include "core/GGFormat.h"
#include "core/GGLog.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <utility>

extern char** environ;

namespace {

// What may stand between "%" and its conversion letter.
constexpr const char* kConversionFlags = "-+ #0123456789.";

// Splits on unquoted whitespace and drops the quotes themselves. The started flag lets a bare pair
// of quotes yield an empty argument. A quote inside a word joins both halves, so a"b c" becomes
// the one argument ab c, and code -g "%s:%d" becomes code, -g and %s:%d.
std::vector<std::string> splitArguments(std::string_view command)
{
    std::vector<std::string> arguments;
    std::string current;
    bool started = false;
    bool quoted = false;
    for (const char c : command) {
        if (c == '"') {
            quoted = !quoted;
            started = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (started)
                arguments.push_back(std::exchange(current, std::string()));
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        arguments.push_back(std::move(current));
    return arguments;
}

// The conversions met so far over every argument, so the file comes first
// and each comes once.
struct Conversions {
    int texts = 0;
    int numbers = 0;
};

// The argument with its conversions formatted; none for a conversion out
// of place or of another kind.
std::optional<std::string> substitute(const std::string& argument, const std::string& file, int line,
                                      Conversions& seen)
{
    std::string out;
    for (size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] != '%') {
            out += argument[i];
            continue;
        }
        // A doubled percent sign becomes one literal percent sign, and the scan goes on after it.
        size_t end = i + 1;
        if (end < argument.size() && argument[end] == '%') {
            out += '%';
            i = end;
            continue;
        }
        // Skips flags, width and precision. If the argument ends before a letter follows them, the
        // argument is refused.
        while (end < argument.size() && std::strchr(kConversionFlags, argument[end]))
            ++end;
        if (end == argument.size())
            return std::nullopt;
        // The spec runs from the percent sign through the conversion letter; for example "%-5d" is
        // formatted with the line number.
        const std::string spec = argument.substr(i, end - i + 1);
        const char kind = argument[end];
        // Order is kept through seen: a text is taken only before anything else. A number is taken
        // only after exactly one text. So a second %s, a %d before %s, or any other letter refuses
        // the command.
        if (kind == 's' && seen.texts == 0 && seen.numbers == 0) {
            out += formatText(spec.c_str(), file.c_str());
            ++seen.texts;
        } else if ((kind == 'd' || kind == 'i') && seen.texts == 1 && seen.numbers == 0) {
            out += formatText(spec.c_str(), line);
            ++seen.numbers;
        } else {
            return std::nullopt;
        }
        // Jumps to the conversion letter; the loop's increment then steps past it.
        i = end;
    }
    return out;
}

std::string joined(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

} // namespace

std::optional<std::vector<std::string>> editorArguments(std::string_view command, const std::string& file,
                                                        int line)
{
    std::vector<std::string> arguments = splitArguments(command);
    Conversions seen;
    for (std::string& argument : arguments) {
        std::optional<std::string> formatted = substitute(argument, file, line, seen);
        if (!formatted)
            return std::nullopt;
        argument = std::move(*formatted);
    }
    // Catches commands that lack the %s or the %d, since substitute only rejects extra or
    // misplaced ones.
    if (seen.texts != 1 || seen.numbers != 1)
        return std::nullopt;
    return arguments;
}

bool runEditor(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp needs a null-terminated argv. The pointers stay valid because arguments
    // outlives both the spawn and the wait.
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    // An empty argument list counts as ENOENT, so posix_spawnp is never handed a null program name
    // in argv[0].
    int failure =
        arguments.empty() ? ENOENT : posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (failure == 0) {
        // Reaped here, so no finished editor is left behind as a zombie.
        while (waitpid(child, &status, 0) < 0) {
            // A wait cut short by a signal is retried; any other wait error becomes the failure.
            if (errno != EINTR) {
                failure = errno;
                break;
            }
        }
    }
    // When spawning failed, status is never read. An editor killed by a signal fails WIFEXITED and
    // counts as failed.
    if (failure != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        logWarning("The editor command failed: %s", joined(arguments).c_str());
        return false;
    }
    return true;
}
