// The entity family's registration. Its rows live beside their handlers in
// one file per sub-family (EntityNatives*.cpp); the order the engine has
// always registered them in interleaves those files, and scripts and tools
// see it (`velmora --natives`), so it is spelled out here once.
#include "game/natives/EntityNatives.h"

#include "game/natives/EntityNativesSupport.h"

#include <array>
#include <cassert>
#include <string_view>
#include <vector>

namespace {

// The order registration follows; each name must come from exactly one part, matched by its exact
// text.
constexpr std::string_view kEntityOrder[] = {"objectState",
                                             "playAnimation",
                                             "sayLine",
                                             "actorAt",
                                             "objectAt",
                                             "createActor",
                                             "actorCostume",
                                             "actorHideLayer",
                                             "actorShowLayer",
                                             "actorWalkTo",
                                             "actorWalkForward",
                                             "actorFastWalk",
                                             "actorStopWalking",
                                             "actorStand",
                                             "actorFace",
                                             "actorFacing",
                                             "actorLockFacing",
                                             "actorTurnTo",
                                             "setSelectedActor",
                                             "actorDistanceTo",
                                             "objectHidden",
                                             "actorHidden",
                                             "objectTouchable",
                                             "actorTouchable",
                                             "actorUseWalkboxSet",
                                             "objectHotspot",
                                             "actorHotspot",
                                             "objectUseDir",
                                             "objectUseDir2",
                                             "objectUsePos",
                                             "actorUsePos",
                                             "objectUsePos2",
                                             "actorUsePos2",
                                             "objectUseLighting",
                                             "actorUseLighting",
                                             "objectPosition",
                                             "actorPosition",
                                             "actorPos",
                                             "isActor",
                                             "isActorWalking",
                                             "isActorTalking",
                                             "isActorInRoom",
                                             "isActorInTrigger",
                                             "objectOffset",
                                             "actorOffset",
                                             "objectOffsetTo",
                                             "actorOffsetTo",
                                             "objectScale",
                                             "actorScale",
                                             "objectScaleTo",
                                             "actorScaleTo",
                                             "objectAlpha",
                                             "actorAlpha",
                                             "objectAlphaTo",
                                             "actorAlphaTo",
                                             "actorRemapAnimation",
                                             "objectAttachToLayer",
                                             "actorColor",
                                             "actorCameraOffset",
                                             "createObject"};

} // namespace

void registerEntityNatives(Mossy::MossyVM& vm)
{
    // Five sub-family tables; the order below decides where each of their rows lands.
    const std::array parts{entityPlaceNatives(), entityWalkNatives(), entityLooksNatives(),
                           entityUseNatives(), entitySpeechNatives()};
    std::vector<Mossy::NativeEntry> rows;
    rows.reserve(std::size(kEntityOrder));
    // The count exists only for the assert, so it is marked unused for builds without asserts.
    [[maybe_unused]] size_t rowCount = 0;
    for (const std::span<const Mossy::NativeEntry> part : parts)
        rowCount += part.size();
    // Names drive the loop, so rows come out in the order of kEntityOrder, whatever their order in
    // the parts.
    for (const std::string_view name : kEntityOrder) {
        for (const std::span<const Mossy::NativeEntry> part : parts) {
            // A name found in two parts is pushed twice, which makes rows longer than the order
            // and trips the assert.
            for (const Mossy::NativeEntry& row : part) {
                if (row.name == name)
                    rows.push_back(row);
            }
        }
    }
    // Every row is named once in the order; a row left out of it would never
    // be registered.
    assert(rows.size() == std::size(kEntityOrder) && rows.size() == rowCount);
    // Only the gathered rows are registered, in the order of kEntityOrder.
    vm.registerNatives(rows);
}
