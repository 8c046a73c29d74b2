// Listing lines for compiled and for loaded functions.
#include "script/MossyListing.h"

#include "script/MossyOpcodes.h"

#include "core/GGFormat.h"
#include "core/GGLog.h"

namespace Mossy {

namespace {

// Builds one ".const" line for a compile-time constant; index 2 holding the int 5 gives ".const 2
// int 5". A bool prints as its int value, and Null, like any kind the switch does not return for,
// falls through to the null line.
std::string constantLine(int index, const ConstExpression& value)
{
    switch (value.kind) {
    case ConstKind::Int: return formatText(".const %d int %d", index, value.intValue);
    case ConstKind::Float:
        return formatText(".const %d float %g", index, static_cast<double>(value.floatValue));
    case ConstKind::Bool: return formatText(".const %d bool %d", index, value.intValue);
    case ConstKind::String: return formatText(".const %d string \"%s\"", index, value.stringValue.c_str());
    case ConstKind::Null: break;
    }
    return formatText(".const %d null", index);
}

// Uses the same ".const" layout for a loaded function's constants; Null and any other kind the
// switch does not return for give the null line.
std::string protoConstantLine(int index, const ProtoConstant& value)
{
    switch (value.kind) {
    case ValueKind::Int: return formatText(".const %d int %d", index, value.intValue);
    case ValueKind::Float:
        return formatText(".const %d float %g", index, static_cast<double>(value.floatValue));
    case ValueKind::String: return formatText(".const %d string \"%s\"", index, value.text.c_str());
    case ValueKind::Null: break;
    }
    return formatText(".const %d null", index);
}

void printLines(const std::vector<std::string>& lines)
{
    // Each line is passed as the argument of "%s", so a '%' inside a listed string constant is
    // printed as it is.
    for (const std::string& line : lines)
        logMessage("%s", line.c_str());
}

// The line of instruction position in a loaded function's line table; the
// last run is not in the table, so positions after it take the line after
// the last entry.
int lineOf(const FunctionProto& function, int position)
{
    for (const LineEntry& entry : function.lines) {
        if (position >= entry.first && position < entry.end)
            return entry.line;
    }
    return function.lines.empty() ? 0 : function.lines.back().line + 1;
}

} // namespace

std::string constantComment(const ConstExpression& value)
{
    // Null gives an empty comment, and string text is put in quotes without escaping.
    switch (value.kind) {
    case ConstKind::Int: return formatText("(int)%d", value.intValue);
    case ConstKind::Float: return formatText("(float)%g", static_cast<double>(value.floatValue));
    case ConstKind::Bool: return formatText("(bool)%d", value.intValue);
    case ConstKind::String: return "\"" + value.stringValue + "\"";
    case ConstKind::Null: break;
    }
    return {};
}

std::vector<std::string> constantLines(const Function& function)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < function.consts.size(); ++i)
        lines.push_back(constantLine(static_cast<int>(i), *function.consts[i]));
    return lines;
}

std::vector<std::string> listingLines(const Function& function)
{
    std::vector<std::string> lines;
    // The order is header, locals, constants, then one line per instruction, with labels printed
    // as "[line] name:".
    lines.push_back(formatText("-- Function %s (%s) --", function.name.c_str(), function.guid.c_str()));
    for (const LocalVariable* local : function.locals)
        lines.push_back(formatText(".local %d %s", local->slot, local->name.c_str()));
    for (std::string& line : constantLines(function))
        lines.push_back(std::move(line));
    for (const Opcode& node : function.code) {
        if (node.code() == OP_LABEL) {
            lines.push_back(formatText("[%d] %s:", node.line, std::string(node.comment).c_str()));
            continue;
        }
        const std::string name(opcodeName(node.code()));
        // Only OP_PUSH_CONST, and OP_INDEX with the constant-key flag, hold a constant index in A.
        // The bounds check keeps a bad index out of consts; such a node is listed like any other.
        const bool constantOperand =
            node.code() == OP_PUSH_CONST || (node.code() == OP_INDEX && (node.word & kConstKeyFlag));
        if (constantOperand && node.a >= 0 && static_cast<size_t>(node.a) < function.consts.size())
            lines.push_back(
                formatText("[%d]   %s %d // %s", node.line, name.c_str(), node.a,
                           constantComment(*function.consts[static_cast<size_t>(node.a)]).c_str()));
        else if (node.comment.empty())
            lines.push_back(formatText("[%d]   %s %d", node.line, name.c_str(), node.a));
        else
            lines.push_back(formatText("[%d]   %s %d // %s", node.line, name.c_str(), node.a,
                                       std::string(node.comment).c_str()));
    }
    return lines;
}

std::vector<std::string> listingLines(const FunctionProto& function)
{
    std::vector<std::string> lines;
    lines.push_back(formatText("-- Function %s (%s) --", function.name.c_str(), function.guid.c_str()));
    for (size_t i = 0; i < function.constants.size(); ++i)
        lines.push_back(protoConstantLine(static_cast<int>(i), function.constants[i]));
    // The position i is both the instruction's index and the key into the line table; A is
    // everything above kOperandAShift, and the flags and operand B are not shown.
    for (size_t i = 0; i < function.code.size(); ++i) {
        const uint32_t word = function.code[i];
        const std::string name(opcodeName(word & kOpcodeMask));
        lines.push_back(formatText("[%d]   %s %d", lineOf(function, static_cast<int>(i)), name.c_str(),
                                   static_cast<int>(word >> kOperandAShift)));
    }
    return lines;
}

void printListing(const Function& function) { printLines(listingLines(function)); }

void printConstants(const Function& function) { printLines(constantLines(function)); }

} // namespace Mossy
