// libFuzzer target for dialog scripts: each input goes through the
// preprocessor and the dialog parser as a loaded ".zudo" file does, and the
// parsed dialog is described as `ggasset dialog` prints it. Beyond not
// crashing, every command must have a known type and a line inside the file
// (a choice records the line after its own), and a parsed choice must sit
// in a choice group.
#include "FuzzRuntime.h"

#include "core/GGPreprocessor.h"
#include "core/GGString.h"
#include "game/dialog/DialogReport.h"
#include "game/dialog/Zudo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool knownType(int32_t type)
{
    constexpr int32_t kTypes[] = {
        kZudoSay,        kZudoSayExpression, kZudoPause,  kZudoWaitFor, kZudoCode,  kZudoLabel,    kZudoJump,
        kZudoEndChoices, kZudoBeginChoices,  kZudoShutUp, kZudoParrot,  kZudoLimit, kZudoOverride, kZudoIf};
    return isZudoChoice(type) || std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GGPoolScope pool;
    clearMacros();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* output = preprocess(text.c_str(), nullptr, 0, "fuzz.zudo");
    if (!output)
        return 0;
    const std::string source = output;
    GGRef<Zudo> dialog = GGRef<Zudo>::adopt(Zudo::parse(source, stringWithText("fuzz.zudo")));
    if (!dialog)
        return 0;
    const int32_t lines = static_cast<int32_t>(std::count(source.begin(), source.end(), '\n') +
                                               std::count(source.begin(), source.end(), '\r') + 1);
    bool inGroup = false;
    for (const GGRef<ZudoCommand>& command : dialog->commands()) {
        check(knownType(command->type()));
        check(command->line() >= 1 && command->line() <= lines + 1);
        if (command->type() == kZudoBeginChoices)
            inGroup = true;
        else if (command->type() == kZudoEndChoices)
            inGroup = false;
        else if (isZudoChoice(command->type()))
            check(inGroup);
    }
    check(!describeDialog(*dialog).empty() || dialog->commands().empty());
    return 0;
}
