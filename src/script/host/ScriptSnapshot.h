// The script world as a saved game keeps it: every value reachable from the
// root table, written as a tree of engine values (so the value binary format
// carries it) with sharing and cycles kept, and read back into a machine.
// Functions are kept by the name the boot catalogue gave them, never by
// their code, so a save outlives a game update that changes code; tables the
// engine made (rooms, actors, objects) are kept by a binding key and read
// back into the engine's own table of that key.
#pragma once

#include "script/MossyHeld.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class GGDictionary;

namespace Mossy {

class FunctionClosure;
class Prototype;
class Table;

// The functions a game defines, named by the key path at which the boot
// scripts left them ("milestone", "Quay.door.interact"). Taken once, when
// the boot scripts have run, so the same game names the same functions the
// same way in every process: members are walked breadth first in key
// order, so the shortest path (then the first in key order) names a
// function reached by several.
class FunctionCatalogue {
  public:
    void build(Table* root);
    void clear();
    // Empty for a function the catalogue does not know.
    std::string_view nameOf(const Prototype* proto) const;
    // The function of that name as the boot scripts made it, or null.
    FunctionClosure* closureNamed(std::string_view name) const;
    size_t size() const { return m_closures.size(); }

  private:
    std::unordered_map<const Prototype*, std::string> m_names;
    std::unordered_map<std::string, Held> m_closures;
};

// The tables the engine made and binds to its objects.
class SnapshotBindings {
  public:
    virtual ~SnapshotBindings() = default;
    // The key of an engine table ("room:Quay"), or empty for a table the
    // scripts made.
    virtual std::string bindingOf([[maybe_unused]] const Table* table) const { return {}; }
    // The engine's table of that key now, or null.
    virtual Table* tableFor([[maybe_unused]] std::string_view key) const { return nullptr; }
};

// What a save or a restore could not keep, each name once, in the order met.
struct SnapshotProblems {
    // Restore: functions the running game no longer has (restored as null).
    std::vector<std::string> missingFunctions;
    // Restore: engine tables the running game does not have (restored as
    // tables of the scripts' own).
    std::vector<std::string> missingBindings;
    // Save: functions the catalogue does not name ("file:function"), saved
    // as null.
    std::vector<std::string> unnamedFunctions;
};

// Everything reachable from ROOT; an autoreleased dictionary.
GGDictionary* snapshotScriptWorld(Table* root, const FunctionCatalogue& catalogue,
                                  const SnapshotBindings& bindings, SnapshotProblems* problems);

// Reads a snapshot back into ROOT. The root and every bound table keep the
// members the save does not name (a running game's new globals keep their
// boot values) and take the saved value of every member it does; every
// other table and array is made fresh. False, with the reason, when the
// data is not a snapshot this build can read; ROOT is then unchanged.
bool restoreScriptWorld(const GGDictionary* snapshot, Table* root, const FunctionCatalogue& catalogue,
                        const SnapshotBindings& bindings, SnapshotProblems* problems, std::string* reason);

} // namespace Mossy
