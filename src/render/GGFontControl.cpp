// The ".fnt" reader: each line is matched against its fixed pattern with
// sscanf, whose whitespace rule lets columns padded with several spaces
// match patterns written with one.
#include "render/GGFontControl.h"

#include <cstdio>
#include <string>

namespace {

// Lines of the text without their ends; a "\r\n" end counts as one.
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // sscanf stops at a NUL, so text after one is no part of the line.
        lines.emplace_back(line.substr(0, line.find('\0')));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The face name is matched for its character set only; the width keeps a
// long name inside the buffer.
constexpr const char* kInfoPattern =
    "info face=\"%255[-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQURSTUVWXYZ0123"
    "456789_ ]\" size=%d";

bool readInfo(const std::string& line, GGFontControl& control)
{
    char face[256];
    return std::sscanf(line.c_str(), kInfoPattern, face, &control.size) == 2;
}

bool readCommon(const std::string& line, GGFontControl& control)
{
    return std::sscanf(line.c_str(), "common lineHeight=%d base=%d", &control.lineHeight, &control.base) == 2;
}

bool readCount(const std::string& line, const char* pattern, int32_t& count)
{
    return std::sscanf(line.c_str(), pattern, &count) == 1;
}

std::optional<GGGlyph> readChar(const std::string& line)
{
    GGGlyph glyph;
    const int fields =
        std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d",
                    &glyph.codePoint, &glyph.x, &glyph.y, &glyph.width, &glyph.height, &glyph.xoffset,
                    &glyph.yoffset, &glyph.xadvance);
    if (fields != 8)
        return std::nullopt;
    return glyph;
}

std::optional<GGKerningPair> readKerning(const std::string& line)
{
    GGKerningPair pair;
    if (std::sscanf(line.c_str(), "kerning first=%d second=%d amount=%d", &pair.first, &pair.second,
                    &pair.amount) != 3)
        return std::nullopt;
    return pair;
}

} // namespace

std::optional<GGFontControl> parseFontControl(std::string_view text)
{
    const std::vector<std::string> lines = splitLines(text);
    GGFontControl control;
    int32_t charCount = 0;
    // Line 3 (the page line) names a file the engine does not read: the page
    // is always the font's name with ".png".
    if (lines.size() < 4 || !readInfo(lines[0], control) || !readCommon(lines[1], control) ||
        !readCount(lines[3], "chars count=%d", charCount))
        return std::nullopt;
    size_t next = 4;
    const size_t available = lines.size() - next;
    const size_t chars = charCount > 0 ? std::min(static_cast<size_t>(charCount), available) : 0;
    control.glyphs.reserve(chars);
    for (size_t i = 0; i < chars; ++i) {
        std::optional<GGGlyph> glyph = readChar(lines[next++]);
        if (!glyph)
            return std::nullopt;
        control.glyphs.push_back(std::move(*glyph));
    }
    int32_t kerningCount = 0;
    if (next < lines.size() && readCount(lines[next], "kernings count=%d", kerningCount)) {
        control.hasKerning = true;
        ++next;
        for (int32_t i = 0; i < kerningCount && next < lines.size(); ++i) {
            const std::optional<GGKerningPair> pair = readKerning(lines[next++]);
            if (!pair)
                break;
            control.kernings.push_back(*pair);
        }
    }
    return control;
}
