// Saved games as the game sees them: one file per slot in the per-user
// folder's "Saves", the slot list a save screen shows, the identity that
// keeps one game's saves from another's, and the thumbnail of the last
// drawn screen. The scene decides when a save or a restore happens
// (GameSceneSave.cpp); this module only reads, checks and writes files.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGRef.h"
#include "core/GGSaveFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class GGDictionary;

namespace Mossy {
class Table;
}

inline constexpr int32_t kSaveSlotCount = 100;
inline constexpr int32_t kAutosaveSlot = 0;
inline constexpr int32_t kThumbnailWidth = 320;
inline constexpr int32_t kThumbnailHeight = 180;

// "<per-user folder>/Saves" and "<...>/Saves/slot-NN.sav"; empty without a
// per-user folder.
std::string saveFolder();
std::string saveSlotPath(int32_t slot);
bool validSaveSlot(int32_t slot);

// The game's "GAME_ID" global when its scripts define one (so every build
// of the game, loose or packed, shares its saves), else the content
// folder's name, else "Velmora".
std::string gameIdentity(Mossy::Table* root);

// One slot of the list a save screen shows.
struct SaveSlotInfo {
    int32_t slot = 0;
    GGSaveHeader header;
    bool damaged = false;
    std::string reason;
};
// The slot's file as a list shows it (damaged with its reason when it is
// unreadable or another game's), or nothing when the slot has no file.
std::optional<SaveSlotInfo> readSlotInfo(int32_t slot, std::string_view identity);
// Every slot that has a file, by slot.
std::vector<SaveSlotInfo> listSaveSlots(std::string_view identity);

// A save file read and checked: its header, thumbnail and state.
struct CheckedSave {
    GGSaveHeader header;
    std::vector<uint8_t> thumbnail;
    GGRef<GGDictionary> state;
};
// Nothing, with the reason, for a missing, damaged or foreign file or a
// state that does not parse.
std::optional<CheckedSave> readCheckedSave(const std::string& path, std::string_view identity,
                                           std::string* reason);

// The PNG of the part CROP (window pixels, y down) of a window picture
// (RGBA rows top-down), scaled to the thumbnail size by averaging.
std::vector<uint8_t> thumbnailPNG(std::span<const uint8_t> pixels, int32_t width, int32_t height,
                                  GGRect crop);
