// libFuzzer target for sprite sheet descriptions. Each input is read as a
// sheet's JSON file (text or binary value form) and described as the loader
// does; every frame value of an object "frames" member is then read in all
// four layouts, so mutations reach each layout's text and object readers
// whatever the meta says.
#include "FuzzRuntime.h"

#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "core/GGString.h"
#include "render/GGSpriteSheetFrame.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int32_t kLayouts[] = {kSheetLayoutTextRects, kSheetLayoutCocos, kSheetLayoutHash,
                                kSheetLayoutAseprite};

void readEveryLayout(const GGObject* root)
{
    const GGDictionary* top = isDictionary(root) ? static_cast<const GGDictionary*>(root) : nullptr;
    const GGDictionary* frames = top ? asDictionary(top->objectFor("frames")) : nullptr;
    if (!frames)
        return;
    for (const GGDictionary::Entry& entry : *frames) {
        for (int32_t layout : kLayouts) {
            if (!readSheetFrame(layout, entry.value.get()))
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GGPoolScope pool;
    clearLastParseError();
    const GGObject* root = parseData(dataWithBytes(data, size), nullptr);
    readSheetDescription(root, stringWithText("Fuzz"), GGSheetMessages::Logged);
    readEveryLayout(root);
    return 0;
}
