// The text writer: entries in key order, strings and numbers first and then
// everything else, four spaces per level of depth, CRLF line ends, and
// writeDictionaryFile on top of it and the binary writer.
#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGFormat.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGValueText.h"

#include <string>

namespace {

// Declared ahead because appendValue and appendDictionary call each other for nested dictionaries.
void appendDictionary(std::string& out, const GGDictionary* dictionary, int depth, GGTextForm form);

void appendIndent(std::string& out, int spaces)
{
    // A zero or negative count writes nothing, so a closing brace at depth 0 (depth * 4 - 4 = -4)
    // gets no indent.
    if (spaces > 0)
        out.append(static_cast<size_t>(spaces), ' ');
}

void appendQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    // Only newline, carriage return, double quote and backslash are escaped; every other byte,
    // including tabs and non-ASCII bytes, is copied as it is.
    for (const char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c); break;
        }
    }
    // Each value writer ends its own line with CRLF, so callers never add a line end after a
    // value.
    out += "\"\r\n";
}

void appendValue(std::string& out, const GGObject* value, int depth)
{
    // Each branch writes one value and its CRLF; only arrays and dictionaries span several lines
    // and use depth for their inner indent.
    if (isString(value)) {
        appendQuoted(out, static_cast<const GGString*>(value)->view());
    } else if (isNumber(value)) {
        const GGNumber* number = static_cast<const GGNumber*>(value);
        // Floats use %g, so 2.5 writes "2.5", 3.0 writes "3" and 1e7 writes "1e+07"; a float and
        // an integer with the same whole value look alike in the text.
        if (number->isFloat())
            formatAppend(out, "%g\r\n", static_cast<double>(number->floatValue()));
        else
            formatAppend(out, "%d\r\n", number->intValue());
    } else if (isPointObject(value)) {
        appendPointText(out, static_cast<const GGPointObject*>(value)->point());
        out += "\r\n";
    } else if (isRectObject(value)) {
        appendRectText(out, static_cast<const GGRectObject*>(value)->rect());
        out += "\r\n";
    } else if (isNull(value)) {
        out += "NULL\r\n";
    } else if (isArray(value)) {
        out += "[\r\n";
        // Elements are indented one level deeper than the array's own line. At depth 1 the
        // elements get 8 spaces and the closing bracket 4; a nested dictionary element goes down
        // to depth + 2, so its entries sit at 12 and its brace at 8.
        for (const GGObject* element : *static_cast<const GGArray*>(value)) {
            appendIndent(out, depth * 4 + 4);
            appendValue(out, element, depth + 1);
        }
        appendIndent(out, depth * 4);
        out += "]\r\n";
    } else if (isDictionary(value)) {
        // The braced dictionary opens on the key's line and indents its entries one level deeper;
        // appendDictionary puts its closing brace back at this depth's indent.
        appendDictionary(out, static_cast<const GGDictionary*>(value), depth + 1, GGTextForm::Braced);
    } else {
        // An unsupported kind still takes up one line ("ERROR"), so the lines after it stay
        // aligned.
        logWarning("Error trying to emit %s in a GGDictionary!", value->className());
        out += "ERROR\r\n";
    }
}

void appendDictionary(std::string& out, const GGDictionary* dictionary, int depth, GGTextForm form)
{
    // Bare form, used for whole files, leaves out the outer braces; only nested dictionaries are
    // braced.
    if (form == GGTextForm::Braced)
        out += "{\r\n";
    // Scalars first so that a reader sees an entry's plain settings before
    // its nested blocks.
    for (const bool scalars : {true, false}) {
        // The dictionary is walked twice, once per pass. Only strings and numbers count as scalars
        // here; points, rects and null are written in the second pass with arrays and
        // dictionaries.
        for (const GGDictionary::Entry& entry : *dictionary) {
            const bool scalar = isString(entry.value.get()) || isNumber(entry.value.get());
            if (scalar != scalars)
                continue;
            appendIndent(out, depth * 4);
            // Keys are written as they are, unquoted and unescaped, followed by ": " and the value
            // on the same line.
            out += entry.key->view();
            out += ": ";
            appendValue(out, entry.value.get(), depth);
        }
    }
    if (form == GGTextForm::Braced) {
        // The brace lines up with the key that opened the block: an entry at depth 2 has 8 spaces
        // and its closing brace 4.
        appendIndent(out, depth * 4 - 4);
        out += "}\r\n";
    }
}

} // namespace

GGString* textForDictionary(const GGDictionary* dictionary, int depth, GGTextForm form)
{
    std::string out;
    // A null dictionary gives an empty string instead of a failure.
    if (dictionary)
        appendDictionary(out, dictionary, depth, form);
    return madeByFactory(GGString::make(out));
}

bool writeDictionaryFile(const char* path, const GGDictionary* dictionary, int scrambleKey, GGValueForm form)
{
    if (!path || !dictionary)
        return false;
    if (form == GGValueForm::Binary) {
        const GGData* data = binaryForDictionary(dictionary);
        // Fails when the binary form can't be made or the write fails; scrambleKey is handed to
        // writeFile unchanged in both forms.
        return data && writeFile(path, data->span(), scrambleKey);
    }
    std::string out;
    // The whole file is written at depth 0 in bare form, so top-level keys start at column 0 with
    // no braces around them.
    appendDictionary(out, dictionary, 0, GGTextForm::Bare);
    return writeFile(path, {reinterpret_cast<const uint8_t*>(out.data()), out.size()}, scrambleKey);
}
