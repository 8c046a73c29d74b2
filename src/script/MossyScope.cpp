// Scopes and slots of the function being compiled, and name resolution
// through the functions that enclose it.
#include "script/MossyScope.h"

#include "script/MossyCompiler.h"

namespace Mossy {

void openScope(Function& function) { function.scopeStarts.push_back(function.openLocals.size()); }

void openScope(Compiler& compiler) { openScope(*compiler.currentFunction()); }

void closeScope(Compiler& compiler)
{
    Function& function = *compiler.currentFunction();
    function.openLocals.resize(function.scopeStarts.back());
    function.scopeStarts.pop_back();
}

LocalVariable* findOpenLocal(const Function& function, std::string_view name)
{
    // From the innermost local outwards, so an inner name hides an outer one.
    for (auto local = function.openLocals.rbegin(); local != function.openLocals.rend(); ++local) {
        if ((*local)->name == name)
            return *local;
    }
    return nullptr;
}

LocalVariable* declareLocal(Compiler& compiler, Function& function, std::string_view name)
{
    const auto innermost =
        function.openLocals.begin() + static_cast<std::ptrdiff_t>(function.scopeStarts.back());
    for (auto local = innermost; local != function.openLocals.end(); ++local) {
        if ((*local)->name == name)
            compiler.fail("local " + std::string(name) + " already defined");
    }
    // Slots are handed out once per function: a closed scope's slots stay
    // taken, so a slot always names one variable in the listing.
    if (function.localCount >= kMostLocals)
        compiler.fail("Too many local variables: " + std::to_string(function.localCount + 1));
    LocalVariable* local = compiler.make<LocalVariable>();
    local->name = name;
    local->slot = function.localCount++;
    function.locals.push_back(local);
    function.openLocals.push_back(local);
    return local;
}

void resolveSymbol(const Function& function, Symbol& symbol)
{
    int level = 0;
    for (const Function* searched = &function; searched; searched = searched->parent, ++level) {
        if (const LocalVariable* local = findOpenLocal(*searched, symbol.name)) {
            symbol.slot = local->slot;
            symbol.level = level;
            return;
        }
    }
}

} // namespace Mossy
