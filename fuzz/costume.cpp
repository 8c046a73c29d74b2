// libFuzzer target for animation files. Each input is read as a costume file
// (text or binary value form) in whichever layout it has; every animation
// it yields is then played, advanced past a wrap and drawn, so the layer
// clocks and frame lookups run on whatever counts and rates the file gave.
#include "FuzzRuntime.h"

#include "core/GGData.h"
#include "core/GGJson.h"
#include "core/GGString.h"
#include "render/GGAnimationLoader.h"
#include "render/GGGraphicsContext.h"
#include "render/TransformStack.h"

#include <cstddef>
#include <cstdint>

namespace {

void playEveryAnimation(GGAnimatedSprite& sprite)
{
    for (int32_t i = 0; i < sprite.animationCount(); ++i) {
        GGString* name = sprite.stateName(i);
        sprite.playSpriteAnimation(name, i % 2 == 0, true);
        sprite.setLayerVisible(nullptr, false, true);
        sprite.setLayersVisibleByFlags(1, true);
        for (const float dt : {0.0f, 0.07f, 1.5f, 1000.0f}) {
            sprite.drawAt({0, 0});
            sprite.update(dt);
        }
        sprite.holdAnimation(name, false);
        sprite.drawAt({0, 0});
        sprite.update(0.1f);
        sprite.setLayerVisible(nullptr, true, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    createGraphicsContext(GGBackendKind::Null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GGPoolScope pool;
    clearLastParseError();
    transformStack().reset();
    const GGObject* root = parseData(dataWithBytes(data, size), nullptr);
    if (GGAnimatedSprite* sprite = costumeFromTree(root, "fuzz.json", nullptr, kCostumeFps))
        playEveryAnimation(*sprite);
    return 0;
}
