// A script-world snapshot read back into plain records and checked whole
// before anything is built from it: every count, index and kind, keys once
// per table, bindings once per table, and no parent or delegate loop that
// would make a lookup run forever. Snapshots come from files on disk, so any
// bytes at all must be refused cleanly rather than crash a restore.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

class GGDictionary;

namespace Mossy {

struct SnapshotCell {
    uint8_t tag = 0;
    uint32_t payload = 0;
    // The y of a point.
    uint32_t extra = 0;
};

struct SnapshotMember {
    uint32_t key = 0;
    SnapshotCell value;
};

struct SnapshotTable {
    SnapshotCell parent;
    SnapshotCell delegate;
    uint32_t firstMember = 0;
    uint32_t memberCount = 0;
};

struct SnapshotArray {
    uint32_t firstElement = 0;
    uint32_t count = 0;
};

struct SnapshotBinding {
    std::string_view key;
    uint32_t table = 0;
};

// Views into the snapshot dictionary, which must outlive the records.
struct DecodedSnapshot {
    std::vector<std::string_view> strings;
    // The joined text of the strings that hold NUL bytes.
    std::deque<std::string> joinedStrings;
    std::vector<std::string_view> functions;
    std::vector<SnapshotTable> tables;
    std::vector<SnapshotMember> members;
    std::vector<SnapshotArray> arrays;
    std::vector<SnapshotCell> elements;
    std::vector<SnapshotBinding> bindings;
};

// False with the reason when the dictionary is not a whole, sound snapshot.
[[nodiscard]] bool decodeSnapshot(const GGDictionary* snapshot, DecodedSnapshot* out, std::string* reason);

} // namespace Mossy
