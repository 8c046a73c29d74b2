// CPU cost of one room frame: update and draw submission for a room with 50
// actors walking straight lines across it (each with a two-layer animated
// costume) and 200 image objects, 150 in the drawn list and 50 on parallax
// layers, with a scaling zone and four lights, on the recording backend.
// The figure is one whole frame: lights, entity updates (walk steps, sorted
// re-insertion, scale lookups, animation), then every layer and the drawn
// list with lit colours.
#include "BenchTextures.h"

#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGDictionary.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGGraphicsContext.h"
#include "render/GGImage.h"
#include "render/TransformStack.h"
#include "render/backend/null/GGNullBackend.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Each update advances the room by kFrameTime, one sixtieth of a second, whatever real time the
// loop takes.
constexpr int kActors = 50;
constexpr int kObjects = 200;
constexpr float kRoomWidth = 2000;
constexpr float kRoomHeight = 720;
constexpr int32_t kTargetSide = 64;
constexpr float kFrameTime = 1.0f / 60;

// Six animations, each with a looping body layer and a looping head layer of eight frames, give 12
// layers and 96 frames per costume, all imaged from the one texture.
GGAnimatedSprite* makeCostume(GGTexture2D* texture)
{
    GGAnimatedSprite* sprite =
        GGAnimatedSprite::make(stringWithText("hero"), kCostumeFps, GGAnimationLayout::Engine);
    for (const char* name :
         {"walk_right", "walk_front", "walk_back", "stand_right", "stand_front", "stand_back"}) {
        const GGRef<GGAnimation> animation =
            GGRef<GGAnimation>::adopt(GGAnimation::make(sprite, stringWithText(name)));
        animation->fps = 12;
        for (const char* layerName : {"body", "head"}) {
            GGRef<GGAnimationLayer> layer =
                GGRef<GGAnimationLayer>::adopt(GGAnimationLayer::make(sprite, stringWithText(layerName)));
            layer->loop = true;
            for (int i = 0; i < 8; ++i) {
                const GGRef<GGAnimationFrame> frame = GGRef<GGAnimationFrame>::adopt(
                    GGAnimationFrame::make(GGImage::imageWithTexture(texture), {0, static_cast<float>(i)},
                                           stringWithText(layerName), nullptr));
                layer->appendFrame(frame.get());
            }
            animation->appendLayer(layer.get());
        }
        sprite->addAnimation(animation.get());
    }
    return sprite;
}

Room* makeRoom(GGTexture2D* texture)
{
    Room* room = Room::defineRoom(stringWithText("Void"));
    room->roomSize = {kRoomWidth, kRoomHeight};
    room->roomScale = 1;
    GGArray* scaling = array();
    scaling->append(stringWithText("1@0"));
    scaling->append(stringWithText("0.5@600"));
    room->buildScalingZones(scaling);
    // The lights sit at y = 300 and x = 200, 700, 1200 and 1700, and each starts with color1 as
    // its current colour.
    for (int i = 0; i < 4; ++i) {
        RoomLight& light = room->lights[static_cast<size_t>(i)];
        light.enabled = true;
        light.position = {static_cast<float>(200 + i * 500), 300};
        light.current = light.color1 = {1, 0.8f, 0.6f, 1};
        light.color2 = {1, 1, 1, 1};
        light.innerRadius = 100;
        light.outerRadius = 400;
        light.rate = 0.1f;
    }
    // Slot 5 gets an image with no parallax set here, while slots 3 and 7 get images with parallax
    // {0.5, 1}.
    room->layerImages[5] = GGRef<GGImage>::retain(GGImage::imageWithTexture(texture));
    for (int slot : {3, 7}) {
        room->layerImages[static_cast<size_t>(slot)] =
            GGRef<GGImage>::retain(GGImage::imageWithTexture(texture));
        room->layerParallax[static_cast<size_t>(slot)] = {0.5f, 1};
    }
    for (int i = 0; i < kObjects; ++i) {
        GGDictionary* definition = GGDictionary::make();
        definition->setObject("name", stringWithFormat("thing%d", i));
        // Positions wrap by modulo to spread the objects over the room: object 60 sits at (2220
        // mod 2000, 3180 mod 600) = (220, 180).
        definition->setPoint("pos",
                             {static_cast<float>((i * 37) % 2000), static_cast<float>((i * 53) % 600)});
        Entity* object = Entity::objectFromDefinition(definition, nullptr);
        release(definition);
        object->costume = GGRef<GGRenderNode>::retain(GGImage::imageWithTexture(texture));
        object->room = GGRef<Room>::retain(room);
        sortedInsert(room->objects, object);
        // Indices that are multiples of 8 go to layer 2, indices 4 past a multiple of 8 go to
        // layer −2, and the other 150 go to 0: object 16 goes to 2, object 12 to −2 and object 5
        // to 0, which puts 25 on each of 2 and −2.
        room->attachToLayer(object, i % 4 == 0 ? (i % 8 == 0 ? 2 : -2) : 0);
    }
    for (int i = 0; i < kActors; ++i) {
        // Every actor gets its own costume from makeCostume, starts at x = 40 × i (0 to 1960) and
        // y = (i × 97) mod 600, and is added to the drawn list as well as the room's actors.
        Entity* actor = Entity::createActorEntity(stringWithFormat("actor%d", i), nullptr);
        actor->costume = GGRef<GGRenderNode>::adopt(makeCostume(texture));
        actor->hasAnimations = true;
        actor->walkboxSet = 0;
        room->addActor(actor);
        sortedInsert(room->drawn, actor);
        actor->setPositionEntity({static_cast<float>(40 * i), static_cast<float>((i * 97) % 600)});
    }
    return room;
}

void roomFrame(benchmark::State& state)
{
    // The cast reaches the recording backend's clearRecording and draws(), which the loop and the
    // final counter use.
    createGraphicsContext(GGBackendKind::Null);
    auto& backend = dynamic_cast<GGNullBackend&>(graphicsContext().backend());
    {
        const GGPoolScope pool;
        GGRef<GGTexture2D> texture = makeBenchTexture(32, 32, GGRenderTargetUse::Texture);
        GGRef<GGTexture2D> target =
            makeBenchTexture(kTargetSide, kTargetSide, GGRenderTargetUse::RenderTarget);
        // If either texture fails, room stays null and the first iteration ends the benchmark with
        // an error.
        Room* room = texture && target ? makeRoom(texture.get()) : nullptr;
        if (room)
            setCurrentRoom(room);
        GGGraphicsRenderer& renderer = graphicsContext().renderer();
        TransformStack& stack = transformStack();
        // frame feeds the y of each turnaround: actor 3 in frame 10 heads for y = (130 + 87) mod
        // 600 = 217.
        int64_t frame = 0;
        for (auto _ : state) {
            if (!room) {
                state.SkipWithError("the room could not be made");
                break;
            }
            // Actors that arrived turn round and walk again, diagonally.
            for (const GGRef<Entity>& actor : room->actors)
                if (!actor->walking)
                    actor->walkTo({actor->position.x < 1000 ? 1900.0f : 100.0f,
                                   static_cast<float>((frame * 13 + actor->id * 29) % 600)},
                                  0);
            // Clearing at the start of each frame leaves only the last frame's draws recorded for
            // the counter.
            backend.clearRecording();
            stack.reset();
            // The transform stack and a 1280 × 720 projection are set afresh each frame, before
            // the pass opens.
            stack.setProjection(0, 0, 1280, 720);
            if (!renderer.beginPass(target.get(), GGPassClear{})) {
                state.SkipWithError("no pass");
                break;
            }
            room->updateRoom(kFrameTime);
            // The point passed is the middle of the 2000 × 720 room.
            room->drawRoom({1000, 360});
            renderer.endPass();
            ++frame;
            // Draining each frame keeps what one frame puts in the pool from piling up across
            // iterations.
            drainPool();
        }
        state.counters["draws per frame"] = static_cast<double>(backend.draws().size());
        // Rooms and entities are reset inside the block, and the block closes and drops the
        // texture and target references before destroyGraphicsContext runs.
        resetRooms();
        resetEntities();
    }
    destroyGraphicsContext();
}
BENCHMARK(roomFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
