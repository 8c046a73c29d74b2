// Slot files, the slot list, the game identity and thumbnails.
#include "game/save/GameSaves.h"

#include "app/GGAppAccess.h"
#include "app/GGSDLAppScreenshot.h"
#include "core/GGDictionary.h"
#include "core/GGFormat.h"
#include "core/GGJson.h"
#include "core/GGPaths.h"
#include "core/GGString.h"
#include "script/MossyHeap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// The global looked up in the script root table.
constexpr const char* kIdentityGlobal = "GAME_ID";
constexpr const char* kFallbackIdentity = "Velmora";

} // namespace

// The data directory's text is joined with "Saves" with no separator added. Without a data
// directory this is empty, which makes every slot path empty and every slot read as having no
// file.
std::string saveFolder()
{
    const GGString* data = dataDirectory();
    return data ? std::string(data->view()) + "Saves" : std::string();
}

// Slots 0 through 99, since kSaveSlotCount is 100.
bool validSaveSlot(int32_t slot) { return slot >= 0 && slot < kSaveSlotCount; }

std::string saveSlotPath(int32_t slot)
{
    const std::string folder = saveFolder();
    // Slot 7 gives ".../slot-07.sav"; every valid slot gets two digits.
    return folder.empty() ? std::string() : formatText("%s/slot-%02d.sav", folder.c_str(), slot);
}

// The lookup goes in order: a non-empty string GAME_ID, then the last component of the content
// folder, then the fallback. A GAME_ID that is empty or not a string falls through to the next
// step.
std::string gameIdentity(Mossy::Table* root)
{
    if (root) {
        const Mossy::Value* named = root->lookupSafe(Mossy::String::intern(kIdentityGlobal));
        if (named && named->kind == Mossy::kString && named->string->length() > 0)
            return std::string(named->string->view());
    }
    if (const GGString* folder = appContentFolder()) {
        if (const GGString* name = lastPathComponent(folder->view()); name && name->length() > 0)
            return std::string(name->view());
    }
    return kFallbackIdentity;
}

// The checks run in order: the file must read (readSaveFile fills the reason on failure), then the
// identity must match, then the body must parse to a dictionary. The reason is written without a
// null check, so callers must pass one.
std::optional<CheckedSave> readCheckedSave(const std::string& path, std::string_view identity,
                                           std::string* reason)
{
    std::optional<GGSaveFile> file = readSaveFile(path.c_str(), reason);
    if (!file)
        return std::nullopt;
    if (file->header.gameIdentity != identity) {
        *reason = "saved by another game (" + file->header.gameIdentity + ")";
        return std::nullopt;
    }
    // Cleared first so that lastParseError afterwards speaks only of this parse.
    clearLastParseError();
    GGDictionary* state = asDictionary(parseBinaryValue(file->body, nullptr));
    if (!state) {
        const GGString* error = lastParseError();
        *reason = "damaged state" + (error ? " (" + std::string(error->view()) + ")" : std::string());
        return std::nullopt;
    }
    return CheckedSave{std::move(file->header), std::move(file->thumbnail),
                       GGRef<GGDictionary>::retain(state)};
}

// Nothing is returned only when the path is empty or the file does not exist; an error from exists
// counts as missing. An existing file always yields an entry, carrying the reason from a failed
// read or an identity mismatch.
std::optional<SaveSlotInfo> readSlotInfo(int32_t slot, std::string_view identity)
{
    const std::string path = saveSlotPath(slot);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return std::nullopt;
    SaveSlotInfo info{.slot = slot};
    std::optional<GGSaveFile> file = readSaveFile(path.c_str(), &info.reason);
    if (file) {
        info.header = std::move(file->header);
        if (info.header.gameIdentity != identity)
            info.reason = "saved by another game (" + info.header.gameIdentity + ")";
    }
    // damaged is derived only from whether a reason was set.
    info.damaged = !info.reason.empty();
    return info;
}

std::vector<SaveSlotInfo> listSaveSlots(std::string_view identity)
{
    std::vector<SaveSlotInfo> slots;
    // Up to 100 headers are read, one per slot, in slot order.
    for (int32_t slot = 0; slot < kSaveSlotCount; ++slot) {
        if (std::optional<SaveSlotInfo> info = readSlotInfo(slot, identity))
            slots.push_back(std::move(*info));
    }
    return slots;
}

// The crop corners may come in either order. They are rounded and clamped to the picture, and each
// side is given at least one pixel.
std::vector<uint8_t> thumbnailPNG(std::span<const uint8_t> pixels, int32_t width, int32_t height, GGRect crop)
{
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return {};
    const auto clampX = [&](float x) { return std::clamp(static_cast<int32_t>(std::lround(x)), 0, width); };
    const auto clampY = [&](float y) { return std::clamp(static_cast<int32_t>(std::lround(y)), 0, height); };
    const int32_t left = clampX(std::min(crop.x0, crop.x1));
    const int32_t top = clampY(std::min(crop.y0, crop.y1));
    // A crop from x 10.4 to 10.6 rounds both ends to 10, so right becomes 11 and the box is one
    // pixel wide.
    const int32_t right = std::max(left + 1, clampX(std::max(crop.x0, crop.x1)));
    const int32_t bottom = std::max(top + 1, clampY(std::max(crop.y0, crop.y1)));
    // This only happens when left or top was clamped to the edge itself, so a crop lying wholly at
    // or past the right or bottom edge gives an empty result.
    if (right > width || bottom > height)
        return {};
    std::vector<uint8_t> out(static_cast<size_t>(kThumbnailWidth) * kThumbnailHeight * 4);
    // Each thumbnail pixel averages the source box it covers (at least one
    // pixel), so a large window shrinks without aliasing.
    for (int32_t y = 0; y < kThumbnailHeight; ++y) {
        // The crop height is split over 180 rows by integer division. A 720-row crop gives 4
        // source rows per thumbnail row. For a 90-row crop, y 0 and 1 both give y0 = top, and the
        // max makes each box one row, so source rows repeat.
        const int32_t y0 = top + (bottom - top) * y / kThumbnailHeight;
        const int32_t y1 = std::max(y0 + 1, top + (bottom - top) * (y + 1) / kThumbnailHeight);
        for (int32_t x = 0; x < kThumbnailWidth; ++x) {
            const int32_t x0 = left + (right - left) * x / kThumbnailWidth;
            const int32_t x1 = std::max(x0 + 1, left + (right - left) * (x + 1) / kThumbnailWidth);
            uint32_t sum[4] = {};
            for (int32_t sy = y0; sy < y1; ++sy) {
                const uint8_t* row = pixels.data() + (static_cast<size_t>(sy) * width + x0) * 4;
                for (int32_t sx = x0; sx < x1; ++sx, row += 4) {
                    for (int c = 0; c < 4; ++c)
                        sum[c] += row[c];
                }
            }
            // The count is never zero, because each box is at least one pixel on each side.
            const auto count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
            uint8_t* target = out.data() + (static_cast<size_t>(y) * kThumbnailWidth + x) * 4;
            for (int c = 0; c < 3; ++c)
                target[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
            // The game screen is opaque; a window read back may carry any alpha.
            target[3] = 255;
        }
    }
    // A failed encode gives an empty vector, the same as invalid input.
    return encodePNG(out, kThumbnailWidth, kThumbnailHeight).value_or(std::vector<uint8_t>());
}
