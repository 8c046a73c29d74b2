// A loaded function as the bundle loader hands it to the virtual machine:
// its counts, constants, instruction words and line table. Plain data; the
// virtual machine interns the texts when it takes the prototype over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Mossy {

// Value kinds of the constants a bundle can carry.
enum class ValueKind : int32_t { Null = 0, Int = 258, Float = 259, String = 516 };

struct ProtoConstant {
    ValueKind kind = ValueKind::Null;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string text;

    bool operator==(const ProtoConstant&) const = default;
};

// A run of instructions [first, end) generated from one source line.
struct LineEntry {
    int32_t line = 0;
    int32_t first = 0;
    int32_t end = 0;

    bool operator==(const LineEntry&) const = default;
};

struct FunctionProto {
    std::string guid;
    std::string name;
    std::string fileName;
    int paramCount = 0;
    int defaultCount = 0;
    int localCount = 0;
    std::vector<int32_t> defaultIndices;
    std::vector<ProtoConstant> constants;
    std::vector<uint32_t> code;
    // The file and function names that messages give with a line are the
    // prototype's own.
    std::vector<LineEntry> lines;

    bool operator==(const FunctionProto&) const = default;
};

} // namespace Mossy
