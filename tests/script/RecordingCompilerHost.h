// The compiler host tests hand a compiler: it answers imports from a table
// the test fills and records every error, load and folder the compile asked
// for, along with the compiler that was running when an error came.
#pragma once

#include "script/MossyCompiler.h"
#include "script/MossyVM.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Mossy {

class RecordingCompilerHost final : public CompilerHost {
  public:
    struct Error {
        std::string file;
        int line = 0;
        std::string message;
        const Compiler* compiling = nullptr;
    };

    // Import name to its text; a name not listed cannot be opened.
    std::map<std::string, std::string> files;

    std::vector<Error> errors;
    std::vector<std::string> loaded;
    std::vector<std::string> folders;

    void compileError(const std::string& file, int line, const std::string& message) override
    {
        errors.push_back({file, line, message, currentCompiler()});
    }

    std::optional<std::string> loadFile(const std::string& fileName) override
    {
        loaded.push_back(fileName);
        const auto found = files.find(fileName);
        if (found == files.end())
            return std::nullopt;
        return found->second;
    }

    void addFolder(const std::string& folder) override { folders.push_back(folder); }

    // The last error as "file(line) message", or empty when there was none,
    // for a failed assertion to show.
    std::string lastErrorText() const
    {
        if (errors.empty())
            return {};
        const Error& error = errors.back();
        return error.file + "(" + std::to_string(error.line) + ") " + error.message;
    }
};

// Compiles SOURCE as "test.mossy" and runs its root function on VM; false
// (after a failed assertion naming the error) when it did not compile or
// load. Whether the run failed is the machine's error code.
inline bool compileAndRun(MossyVM& vm, const std::string& source)
{
    RecordingCompilerHost host;
    Compiler compiler(&host);
    if (!compiler.compile(source, "test.mossy", 1)) {
        ADD_FAILURE() << host.lastErrorText();
        return false;
    }
    Prototype* root = vm.loadBundle(compiler.bundle());
    if (!root)
        return false;
    vm.run(root, false, false);
    return true;
}

} // namespace Mossy
