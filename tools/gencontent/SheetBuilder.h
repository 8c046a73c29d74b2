// Collects named frames and writes them as one sprite sheet: NAME.png with
// the frames packed in rows, and NAME.json in the hash-of-objects layout
// (format 4) that the engine's sheet loader reads. Clear borders are trimmed
// away and recorded, so a frame keeps its place inside its untrimmed size.
#pragma once

#include "Canvas.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gencontent {

struct PackedFrame {
    std::string name;
    Canvas::Box source; // trimmed rectangle inside the untrimmed picture
    int sourceWidth = 0;
    int sourceHeight = 0;
    int x = 0, y = 0; // where the trimmed pixels sit in the sheet
};

class SheetBuilder {
  public:
    explicit SheetBuilder(std::string name) : m_name(std::move(name)) {}

    // A frame name used twice keeps the last picture.
    void add(const std::string& frame, const Canvas& picture);
    // Packs and writes NAME.png and NAME.json into the folder.
    bool write(const std::filesystem::path& folder);

    // The layout of the last write, for tests and reports.
    const std::vector<PackedFrame>& frames() const { return m_packed; }
    int sheetWidth() const { return m_width; }
    int sheetHeight() const { return m_height; }

    // Packing alone, with the row width limit the sheets use.
    static constexpr int kMaxWidth = 2048;
    static constexpr int kGap = 2;

  private:
    struct Entry {
        std::string name;
        Canvas picture;
    };
    void pack();
    std::string json() const;

    std::string m_name;
    std::vector<Entry> m_entries;
    std::vector<PackedFrame> m_packed;
    std::vector<Canvas> m_trimmed;
    int m_width = 0;
    int m_height = 0;
};

} // namespace gencontent
