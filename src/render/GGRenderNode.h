// The base of everything drawn: a node with position, scale, rotation, tint,
// hidden and mirroring flags and an ordered list of children, drawn
// depth-first through the transform stack. Images, sprites, text and scenes
// derive from it and override the virtual operations they need.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "core/GGRef.h"

#include <cstdint>
#include <vector>

class GGGraphicsDrawable;
class GGRenderNode;

// Alignment bits of setAlignment, tested in this order (the last wins).
constexpr uint32_t kAlignTop = 1u << 31;
constexpr uint32_t kAlignRight = 1u << 30;
constexpr uint32_t kAlignCentre = 1u << 29;

class GGRenderNode : public GGObject {
  public:
    // A fresh +1 plain node, for grouping children.
    static GGRenderNode* make();

    ~GGRenderNode() override;
    const char* className() const override { return "GGRenderNode"; }

    virtual void update([[maybe_unused]] float dt) {}
    virtual void draw();
    // As draw, but at the given position, always applying scale and rotation.
    virtual void drawAt(GGPoint position);
    virtual GGRenderNode* getParent() const { return m_parent; }
    virtual void setParent(GGRenderNode* parent) { m_parent = parent; }
    virtual GGPoint getPosition() const { return m_position; }
    virtual void setPosition(GGPoint position) { m_position = position; }
    virtual float getRotation() const { return m_rotation; }
    virtual void setRotation(float degrees) { m_rotation = degrees; }
    virtual float getScaleX() const { return m_scaleX; }
    virtual void setScaleXY(float sx, float sy);
    virtual void setScale(float s) { setScaleXY(s, s); }
    virtual GGColor getColor() const { return m_color; }
    virtual void setColor(const GGColor& color) { m_color = color; }
    virtual bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden) { m_hidden = hidden; }
    virtual void setAnchor([[maybe_unused]] int32_t ax, [[maybe_unused]] int32_t ay) {}
    virtual void setAnchorBoth([[maybe_unused]] int32_t anchor) {}
    virtual float getAlpha() const { return m_color.a; }
    virtual void setAlphaTree(float alpha);
    virtual void setColorTree(const GGColor& color);
    virtual void setPipeline([[maybe_unused]] int32_t kind) {}
    virtual GGPoint worldPosition() const;
    virtual float getScaleY() const { return m_scaleY; }
    virtual bool isAnchored() const { return false; }
    virtual void setFilterTree([[maybe_unused]] bool linear) {}
    virtual void setAlignment([[maybe_unused]] uint32_t bits) {}
    virtual void setFlipY(bool flip);
    virtual bool getFlipY() const { return m_mirrorY; }
    virtual void setFlipX(bool flip);
    virtual bool getFlipX() const { return m_mirrorX; }
    // Union of the children's bounds moved by their positions, and (0, 0).
    virtual GGRect bounds() const;
    virtual GGPoint size() const { return {}; }
    virtual GGPoint sourceSize() const { return {}; }

    // Appends a render node (retained); anything else is refused with a
    // warning. The caller sets the child's parent.
    void addChild(GGObject* node);
    const std::vector<GGRef<GGRenderNode>>& children() const { return m_children; }
    GGGraphicsDrawable* drawable() const { return m_drawable.get(); }

  protected:
    explicit GGRenderNode(int32_t kind = kKindObject);

    void drawChildren();
    // Releases the children (and so the subtree below them).
    void removeAllChildren();

    GGPoint m_position;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_rotation = 0;
    GGColor m_color{1, 1, 1, 1};
    bool m_hidden = false;
    bool m_mirrorX = false;
    bool m_mirrorY = false;
    std::vector<GGRef<GGRenderNode>> m_children;
    // Not retained: a child never keeps its parent alive.
    GGRenderNode* m_parent = nullptr;
    GGRef<GGGraphicsDrawable> m_drawable;
};
