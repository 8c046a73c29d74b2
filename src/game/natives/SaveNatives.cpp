// Saved-game natives over the scene's saves (GameSceneSave.cpp) and the
// slot files (game/save/GameSaves.h).
#include "game/natives/SaveNatives.h"

#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "game/GameScene.h"
#include "game/natives/NativeArgs.h"
#include "game/save/GameSaves.h"
#include "game/ui/ImageUI.h"
#include "render/GGImage.h"

#include <cstdio>

using Mossy::NativeEntry;
using Mossy::Thread;

namespace {

int nativeSaveGame(Thread& thread, int argCount)
{
    int32_t slot = 0;
    // The slot is the first argument whether or not a title follows. A slot that is not a number
    // gets the usage text.
    if (!readWholeNumber(thread, -argCount, &slot))
        return usageError(thread);
    std::string title;
    if (argCount == 2) {
        const Mossy::String* text = thread.argStringObject(-1);
        // A title that is given but is not a string is a usage error. When no title is given, it
        // stays empty.
        if (!text)
            return usageError(thread);
        title = std::string(Mossy::engineString(text)->view());
    }
    GameScene* scene = gameScene();
    // requestSave's answer is pushed. Without a scene, 0 is answered and nothing is requested.
    return pushed(thread.pushInt(scene ? scene->requestSave(slot, std::move(title)) : 0));
}

int nativeLoadGame(Thread& thread, int)
{
    int32_t slot = 0;
    if (!readWholeNumber(thread, -1, &slot))
        return usageError(thread);
    GameScene* scene = gameScene();
    return pushed(thread.pushInt(scene ? scene->requestLoad(slot) : 0));
}

int nativeSaveSlots(Thread& thread, int)
{
    GameScene* scene = gameScene();
    GGArray* slots = array();
    // Without a scene, the slots are listed under an empty save identity.
    for (const SaveSlotInfo& info : listSaveSlots(scene ? scene->saveIdentity() : std::string())) {
        GGDictionary* entry = dictionary();
        entry->setInt("slot", info.slot);
        entry->setObject("title", stringWithText(info.header.title.c_str()));
        // Seconds since 1970 pass 2^31 in 2038; a whole number keeps them
        // exact until then and a float after.
        const int64_t time = info.header.time;
        if (time >= INT32_MIN && time <= INT32_MAX)
            entry->setInt("time", static_cast<int32_t>(time));
        else
            entry->setFloat("time", static_cast<float>(time));
        entry->setInt("playTime", static_cast<int32_t>(info.header.playTime));
        entry->setObject("room", stringWithText(info.header.room.c_str()));
        // "damaged" is 1 or 0, and only a damaged slot carries a "reason".
        entry->setInt("damaged", info.damaged ? 1 : 0);
        if (info.damaged)
            entry->setObject("reason", stringWithText(info.reason.c_str()));
        slots->append(entry);
    }
    // One array object is pushed, empty when no slots are listed.
    return pushed(thread.pushObject(slots));
}

int nativeDeleteSave(Thread& thread, int)
{
    int32_t slot = 0;
    if (!readWholeNumber(thread, -1, &slot))
        return usageError(thread);
    // A slot out of range is logged and answers 0 without touching any file.
    if (!validSaveSlot(slot)) {
        logWarning("deleteSave: slot %d is not a slot (0 to %d)", slot, kSaveSlotCount - 1);
        return pushed(thread.pushInt(0));
    }
    const std::string path = saveSlotPath(slot);
    // Answers 1 only when a path exists and std::remove deletes the file; a missing file answers
    // 0.
    return pushed(thread.pushInt(!path.empty() && std::remove(path.c_str()) == 0 ? 1 : 0));
}

int nativeCreateSaveImage(Thread& thread, int)
{
    int32_t slot = 0;
    if (!readWholeNumber(thread, -1, &slot))
        return usageError(thread);
    GameScene* scene = gameScene();
    std::string reason;
    // The file is read and checked only for a valid slot with a scene present.
    const std::optional<CheckedSave> save =
        validSaveSlot(slot) && scene ? readCheckedSave(saveSlotPath(slot), scene->saveIdentity(), &reason)
                                     : std::nullopt;
    // No readable save, or a save without a thumbnail, answers 0.
    if (!save || save->thumbnail.empty())
        return pushed(thread.pushInt(0));
    GGData* data = dataWithBytes(save->thumbnail.data(), save->thumbnail.size());
    // The image name comes from the slot: slot 3 gives "save-03.png".
    GGImage* image = GGImage::imageWithData(data, stringWithFormat("save-%02d.png", slot));
    // Answers the new UI image's id, or 0 when the bytes give no image.
    return pushed(thread.pushInt(image ? imageUI().addImage(image, {}) : 0));
}

constexpr NativeEntry kSaveNatives[] = {
    {"saveGame", 1, 2, nativeSaveGame, "ok=saveGame(slot[, title])"},
    {"loadGame", 1, 1, nativeLoadGame, "ok=loadGame(slot)"},
    {"saveSlots", 0, 0, nativeSaveSlots, "slots=saveSlots()"},
    {"deleteSave", 1, 1, nativeDeleteSave, "ok=deleteSave(slot)"},
    {"createSaveImage", 1, 1, nativeCreateSaveImage, "image=createSaveImage(slot)"},
};

} // namespace

void registerSaveNatives(Mossy::MossyVM& vm) { vm.registerNatives(kSaveNatives); }
