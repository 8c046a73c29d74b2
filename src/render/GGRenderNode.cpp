// The base node's traversal, bounds, tree-wide setters and teardown.
#include "render/GGRenderNode.h"

#include "core/GGLog.h"
#include "render/GGBaseScene.h"
#include "render/GGEventManager.h"
#include "render/GGGraphicsDrawable.h"
#include "render/TransformStack.h"

#include <algorithm>

GGRenderNode::GGRenderNode(int32_t kind) : GGObject(kind | kRenderNodeBit) {}

GGRenderNode* GGRenderNode::make() { return new GGRenderNode(); }

// The event manager lets go of the node first, so nothing it keeps can reach
// a half-destroyed node; then the subtree, then the mesh.
GGRenderNode::~GGRenderNode()
{
    if (GGEventManager* manager = eventManager())
        manager->removeRenderObjectsFor(this);
    removeAllChildren();
    m_drawable = nullptr;
}

void GGRenderNode::removeAllChildren()
{
    // A child kept alive elsewhere must not go on pointing at this node.
    for (const GGRef<GGRenderNode>& child : m_children) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
    m_children.clear();
}

void GGRenderNode::addChild(GGObject* node)
{
    if (!node)
        return;
    if (!node->isRenderNode()) {
        logWarning("Non-GGRenderObject %s added to GGrenderNode.", node->className());
        return;
    }
    m_children.emplace_back(static_cast<GGRenderNode*>(node));
}

void GGRenderNode::drawChildren()
{
    // By index: a child's draw may not keep an iterator valid if it adds to
    // this list.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->draw();
}

// The scene root is drawn in the coordinates of the frame; every other node
// moves, scales and turns its subtree, skipping identity transforms.
void GGRenderNode::draw()
{
    if (m_hidden)
        return;
    const bool isSceneRoot = this == currentScene();
    TransformStack& stack = transformStack();
    if (!isSceneRoot) {
        stack.pushMatrix();
        stack.translate(m_position.x, m_position.y);
        if (m_scaleX != 1 || m_scaleY != 1)
            stack.scale(m_scaleX, m_scaleY);
        if (m_rotation != 0)
            stack.rotate(m_rotation);
    }
    drawChildren();
    if (isSceneRoot) {
        if (GGEventManager* manager = eventManager())
            manager->drawRenderObjects(1);
        return;
    }
    stack.popMatrix();
}

void GGRenderNode::drawAt(GGPoint position)
{
    if (m_hidden)
        return;
    TransformStack& stack = transformStack();
    stack.pushMatrix();
    stack.translate(position.x, position.y);
    stack.scale(m_scaleX, m_scaleY);
    stack.rotate(m_rotation);
    drawChildren();
    stack.popMatrix();
}

void GGRenderNode::setScaleXY(float sx, float sy)
{
    m_scaleX = sx;
    m_scaleY = sy;
}

void GGRenderNode::setAlphaTree(float alpha)
{
    m_color.a = alpha;
    for (const GGRef<GGRenderNode>& child : m_children)
        child->setAlphaTree(alpha);
}

// Through setColor, so a node that keeps a premultiplied copy of its colour
// updates it.
void GGRenderNode::setColorTree(const GGColor& color)
{
    setColor(color);
    for (const GGRef<GGRenderNode>& child : m_children)
        child->setColor(color);
}

GGPoint GGRenderNode::worldPosition() const
{
    if (!m_parent)
        return m_position;
    const GGPoint base = m_parent->worldPosition();
    return {base.x + m_position.x, base.y + m_position.y};
}

void GGRenderNode::setFlipY(bool flip)
{
    m_mirrorY = flip;
    for (const GGRef<GGRenderNode>& child : m_children)
        child->setFlipY(flip);
}

void GGRenderNode::setFlipX(bool flip)
{
    m_mirrorX = flip;
    for (const GGRef<GGRenderNode>& child : m_children)
        child->setFlipX(flip);
}

GGRect GGRenderNode::bounds() const
{
    GGRect result;
    for (const GGRef<GGRenderNode>& child : m_children) {
        const GGRect box = child->bounds();
        const GGPoint at = child->getPosition();
        result.x0 = std::min(result.x0, box.x0 + at.x);
        result.y0 = std::min(result.y0, box.y0 + at.y);
        result.x1 = std::max(result.x1, box.x1 + at.x);
        result.y1 = std::max(result.y1, box.y1 + at.y);
    }
    return result;
}
