// Scopes and slots of the function being compiled, and name resolution
// through the functions that enclose it.
#include "script/MossyScope.h"

#include "script/MossyCompiler.h"

namespace Mossy {

namespace {

LocalVariable* findInScopes(const Function& function, const std::string& name)
{
    for (const std::vector<LocalVariable*>& scope : function.scopes) {
        for (LocalVariable* local : scope) {
            if (local->name == name)
                return local;
        }
    }
    return nullptr;
}

} // namespace

void openScope(Compiler& compiler)
{
    compiler.currentFunction()->scopes.emplace_front();
}

void closeScope(Compiler& compiler)
{
    compiler.currentFunction()->scopes.pop_front();
}

LocalVariable* declareLocal(Compiler& compiler, Function& function, const std::string& name)
{
    std::vector<LocalVariable*>& innermost = function.scopes.front();
    for (const LocalVariable* local : innermost) {
        if (local->name == name)
            compiler.fail("local " + name + " already defined");
    }
    // Slots are handed out once per function: a closed scope's slots stay
    // taken, so a slot always names one variable in the listing.
    if (function.localCount >= kMostLocals)
        compiler.fail("Too many local variables: " + std::to_string(function.localCount + 1));
    LocalVariable* local = compiler.make<LocalVariable>();
    local->name = name;
    local->slot = function.localCount++;
    function.locals.push_back(local);
    innermost.push_back(local);
    return local;
}

void resolveSymbol(const Function& function, Symbol& symbol)
{
    int level = 0;
    for (const Function* searched = &function; searched; searched = searched->parent, ++level) {
        if (const LocalVariable* local = findInScopes(*searched, symbol.name)) {
            symbol.slot = local->slot;
            symbol.level = level;
            return;
        }
    }
}

} // namespace Mossy
