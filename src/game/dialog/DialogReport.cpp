/*
 * Builds the text report for one dialog script. printDialogReport loads, preprocesses and parses
 * the file the way the engine does, then hands the dialog to describeDialog, which walks the
 * commands three times. The first pass prints each command and collects every node named by a
 * jump, override or choice. The second reports targets the file lacks, accepting "exit". The third
 * reports labels outside that target set. When a load stage fails, the function returns 1 and
 * writes nothing to OUT.
 */
#include "game/dialog/DialogReport.h"

#include "core/GGFileIO.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGPreprocessor.h"
#include "game/dialog/Zudo.h"

#include <set>

namespace {

void appendQuoted(std::string& out, const GGString* text)
{
    // A null text prints a bare dash, so the report tells an absent name apart from an empty one,
    // which prints as two quotes.
    if (!text) {
        out += '-';
        return;
    }
    out += '"';
    // Only the quote, the backslash and these three control characters are escaped, and every
    // other byte passes through unchanged. Because of this, a line break inside a text can never
    // split a report line.
    for (const char c : text->view()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
}

// The node a command sends the dialog to, if it names one.
const GGString* targetOf(const ZudoCommand& command)
{
    if (command.type() == kZudoJump || command.type() == kZudoOverride)
        return command.name();
    if (isZudoChoice(command.type()))
        return command.argument();
    return nullptr;
}

// Labels named "if_label_..." are left out of the unreached list. NAME must be non-null, which the
// caller checks before calling.
bool isInternalLabel(const GGString* name) { return name->view().starts_with("if_label_"); }

} // namespace

std::string describeDialog(const Zudo& dialog)
{
    std::string out;
    std::set<std::string, std::less<>> targets;
    for (const GGRef<ZudoCommand>& command : dialog.commands()) {
        out += std::to_string(command->line()) + ' ' + std::to_string(command->type()) + ' ';
        appendQuoted(out, command->name());
        out += ' ';
        appendQuoted(out, command->argument());
        GGArray* conditions = command->conditions();
        if (conditions->count() > 0)
            out += " if";
        for (GGObject* condition : *conditions) {
            out += ' ';
            appendQuoted(out, asString(condition));
        }
        out += '\n';
        if (const GGString* target = targetOf(*command))
            targets.emplace(target->view());
    }
    for (const GGRef<ZudoCommand>& command : dialog.commands()) {
        const GGString* target = targetOf(*command);
        // Each reference is checked on its own, so a missing node named by three commands gives
        // three "missing" lines, each with its own command's line.
        if (target && !target->isEqualToText("exit") && !dialog.hasNode(target->view())) {
            out += "missing " + std::to_string(command->line()) + ' ';
            appendQuoted(out, target);
            out += '\n';
        }
    }
    for (const GGRef<ZudoCommand>& command : dialog.commands()) {
        const GGString* name = command->name();
        // Only named targets count, so a label reached only by falling through from the command
        // above it is still reported as unreached.
        if (command->type() != kZudoLabel || !name || isInternalLabel(name) || name->isEqualToText("start") ||
            name->isEqualToText("init") || targets.count(name->view()))
            continue;
        out += "unreached ";
        appendQuoted(out, name);
        out += '\n';
    }
    return out;
}

int printDialogReport(const char* path, std::FILE* out)
{
    // The loader is only tried for a path that exists, and both failures give the same not-found
    // message.
    GGData* data = fileExists(path) ? loadDataFromFile(path, 0, 0, -1) : nullptr;
    if (!data) {
        logError("File '%s' not found.", path);
        return 1;
    }
    GGString* fileName = lastPathComponent(path);
    GGString* text = stringWithData(data);
    const char* output = preprocess(text->text(), nullptr, 0, fileName->text());
    if (!output)
        return 1;
    // parse hands back a fresh +1 dialog, so adopt takes over that reference without retaining it
    // again.
    GGRef<Zudo> dialog = GGRef<Zudo>::adopt(Zudo::parse(output, fileName));
    if (!dialog)
        return 1;
    const std::string description = describeDialog(*dialog);
    std::fwrite(description.data(), 1, description.size(), out);
    return 0;
}
