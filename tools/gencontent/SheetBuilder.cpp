// Row packing, tallest frames first: simple, repeatable, and good enough for
// the handful of frames a room or an actor has.
#include "SheetBuilder.h"

#include "Output.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace gencontent {

// A repeated frame name replaces the stored picture in place, so the frame keeps the position of
// its first add; the lookup is a linear scan over all entries.
void SheetBuilder::add(const std::string& frame, const Canvas& picture)
{
    for (Entry& entry : m_entries)
        if (entry.name == frame) {
            entry.picture = picture;
            return;
        }
    m_entries.push_back({frame, picture});
}

void SheetBuilder::pack()
{
    m_packed.clear();
    m_trimmed.clear();
    for (const Entry& entry : m_entries) {
        Canvas::Box box = entry.picture.opaqueBox();
        // A fully clear frame keeps one pixel, so it still has a place.
        if (box.x1 == 0)
            box = {0, 0, 1, 1};
        m_packed.push_back({entry.name, box, entry.picture.width(), entry.picture.height()});
        m_trimmed.push_back(entry.picture.crop(box));
    }
    // Indices are sorted, not the frames, so m_packed and m_trimmed stay aligned with m_entries;
    // stable_sort keeps add order among frames of equal height, so the same input always packs the
    // same way.
    std::vector<size_t> order(m_packed.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return m_trimmed[a].height() > m_trimmed[b].height(); });
    int x = kGap, y = kGap, rowHeight = 0;
    m_width = 0;
    for (const size_t i : order) {
        const Canvas& picture = m_trimmed[i];
        // A new row starts only when the frame would pass kMaxWidth and the row already holds
        // something (x > kGap), so a frame wider than the limit still gets a row of its own and
        // widens the sheet. With x = 2000 and a 60-pixel frame, 2000 + 60 + 2 > 2048, so the frame
        // moves to y + rowHeight + 2.
        if (x + picture.width() + kGap > kMaxWidth && x > kGap) {
            y += rowHeight + kGap;
            x = kGap;
            rowHeight = 0;
        }
        m_packed[i].x = x;
        m_packed[i].y = y;
        x += picture.width() + kGap;
        rowHeight = std::max(rowHeight, picture.height());
        // x already includes the gap after this frame, so the widest row ends with a kGap right
        // margin.
        m_width = std::max(m_width, x);
    }
    m_height = y + rowHeight + kGap;
    // Even sizes keep every texture friendly to the backends.
    m_width += m_width % 2;
    // A 35-pixel height becomes 36; an even one is unchanged.
    m_height += m_height % 2;
}

// Frames are written in name order, whatever order they were added or packed in, so the same
// frames always give the same text.
std::string SheetBuilder::json() const
{
    std::string out = "{\"frames\": {\n";
    std::vector<size_t> order(m_packed.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return m_packed[a].name < m_packed[b].name; });
    for (size_t k = 0; k < order.size(); ++k) {
        const PackedFrame& f = m_packed[order[k]];
        // w and h are the trimmed size, shared by "frame" and "spriteSourceSize"; the latter's x
        // and y place the trimmed pixels inside the untrimmed source.
        const int w = f.source.x1 - f.source.x0;
        const int h = f.source.y1 - f.source.y0;
        out += "  \"" + f.name + "\": {\"frame\": {\"x\": " + std::to_string(f.x) +
               ", \"y\": " + std::to_string(f.y) + ", \"w\": " + std::to_string(w) +
               ", \"h\": " + std::to_string(h) +
               "}, \"sourceSize\": {\"w\": " + std::to_string(f.sourceWidth) +
               ", \"h\": " + std::to_string(f.sourceHeight) +
               "}, \"spriteSourceSize\": {\"x\": " + std::to_string(f.source.x0) +
               ", \"y\": " + std::to_string(f.source.y0) + ", \"w\": " + std::to_string(w) +
               ", \"h\": " + std::to_string(h) + "}}";
        // The last entry gets no comma, which JSON requires.
        out += k + 1 < order.size() ? ",\n" : "\n";
    }
    out += "},\n\"meta\": {\"format\": 4, \"image\": \"" + m_name +
           ".png\", \"size\": {\"w\": " + std::to_string(m_width) + ", \"h\": " + std::to_string(m_height) +
           "}}}\n";
    return out;
}

bool SheetBuilder::write(const std::filesystem::path& folder)
{
    // Packing on every write keeps frames(), sheetWidth() and sheetHeight() in step with the files
    // just written.
    pack();
    Canvas sheet(m_width, m_height);
    for (size_t i = 0; i < m_packed.size(); ++i)
        sheet.paste(m_trimmed[i], m_packed[i].x, m_packed[i].y);
    // The JSON is written only after the PNG succeeds.
    return writePng(folder / (m_name + ".png"), sheet) && writeText(folder / (m_name + ".json"), json());
}

} // namespace gencontent
