// One script-made UI image: the render node it shows and what the UI keeps
// around it (id, parent, sort key, hidden, touchable and frozen state, the
// scissor, the running pop or wiggle, its own position, scale and rotation,
// and the images parented to it). The node stays at its own origin; the
// image pushes its transform around the node and its children when it draws.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "render/GGMotor.h"
#include "render/GGRenderNode.h"

#include <cstdint>
#include <vector>

// x, y, width, height in game-screen units.
struct ImageScissor {
    float x = 0;
    float y = 0;
    float dx = 0;
    float dy = 0;
};

class GameImage final : public GGObject {
  public:
    // A fresh +1 image showing the node (retained).
    static GameImage* make(int32_t id, GGRenderNode* node);

    const char* className() const override { return "GameImage"; }

    // The effect motor, then the node when it is an animated sprite.
    void update(float dt);
    // Hidden images draw nothing, their children included. screenSize is
    // the logical screen the scissor goes back to.
    void draw(GGPoint screenSize);

    // A pop from 1 to amount and back over time; replaces a running effect.
    void startPop(float time, float amount);
    // A figure of eight of the given size, loops times (0: without end);
    // replaces a running effect. A time of 0 or less only stops the effect.
    void startWiggle(float time, float amount, int32_t loops);
    // Drops the running pop or wiggle and puts its values back.
    void stopEffect();

    // Runs visit on this image and every image below it, parents first.
    template <class Visit> void forTree(Visit visit)
    {
        visit(*this);
        for (const GGRef<GameImage>& child : children)
            child->forTree(visit);
    }
    // Whether image is this one or below it.
    bool contains(const GameImage* image) const;
    void removeChild(const GameImage* child);
    bool isText() const;

    const int32_t id;
    GGRef<GGRenderNode> node;
    // 0 for a top-level image.
    int32_t parentId = 0;
    int32_t sortKey = 0;
    bool hidden = false;
    bool scissorOn = false;
    bool untouchable = false;
    // Above 0 while frozen; a push and a pop cancel out.
    int32_t frozen = 0;
    ImageScissor scissor;
    GGRef<GGMotor> effectMotor;
    GGPoint effectOffset;
    float popScale = 1;
    GGPoint position;
    float scaleX = 1;
    float scaleY = 1;
    // Degrees; a positive rotation turns the image clockwise on screen.
    float rotation = 0;
    std::vector<GGRef<GameImage>> children;

  private:
    GameImage(int32_t imageId, GGRenderNode* shown);
};
