// What the entity natives share: the rows each sub-family file registers
// (EntityNatives.cpp puts them in the family's order).
#pragma once

#include "script/MossyVM.h"

#include <span>

// The rows of each sub-family, the handlers staying in their files:
// creation and placement, walking and facing, looks, use positions, and
// the predicates with speech.
std::span<const Mossy::NativeEntry> entityPlaceNatives();
std::span<const Mossy::NativeEntry> entityWalkNatives();
std::span<const Mossy::NativeEntry> entityLooksNatives();
std::span<const Mossy::NativeEntry> entityUseNatives();
std::span<const Mossy::NativeEntry> entitySpeechNatives();
