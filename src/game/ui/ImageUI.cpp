/*
 * Keeps the process-wide list of UI images and buttons in the game state and serves the scene
 * through GameUI. Images are found by a linear search on id. Deleting an image removes its buttons
 * and every image below it before unlinking it. Buttons are tested newest first and run their code
 * on a new global, non-pauseable script record. Walks that can call out hold a reference or search
 * again after each change.
 */
#include "game/ui/ImageUI.h"

#include "game/GameState.h"
#include "render/GGEventManager.h"
#include "script/host/ScriptHost.h"
#include "world/Room.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <optional>

using Mossy::Held;
using Mossy::Value;

namespace {

GGPoint logicalScreenSize()
{
    WorldServices* services = worldServices();
    return services ? services->screenSize() : kDefaultScreenSize;
}

} // namespace

ImageUI::~ImageUI() = default;

ImageUI& imageUI() { return g_game.imageUI; }

void installGameUI(Mossy::ScriptHost& host, HoverRefresh refreshHover)
{
    g_game.imageUI.setScriptHost(&host);
    g_game.imageUI.setHoverRefresh(refreshHover);
    setGameUI(&g_game.imageUI);
}

void uninstallGameUI()
{
    g_game.imageUI.clear();
    g_game.imageUI.setScriptHost(nullptr);
    g_game.imageUI.setHoverRefresh(nullptr);
    setGameUI(nullptr);
}

void ImageUI::update(float dt)
{
    // An animated sprite's frame trigger may reach scripts that change the
    // list, so it is walked by index and each image held while it updates.
    for (size_t i = 0; i < m_images.size(); ++i) {
        const GGRef<GameImage> image = m_images[i];
        image->update(dt);
    }
}

void ImageUI::draw()
{
    const GGPoint screen = logicalScreenSize();
    for (const GGRef<GameImage>& image : m_images) {
        // Children are drawn by their parents inside the parent's transform, so only top-level
        // images are drawn from the list.
        if (!image->hidden && image->parentId == 0)
            image->draw(screen);
    }
}

int32_t ImageUI::addImage(GGRenderNode* node, GGPoint position)
{
    if (!node)
        return 0;
    // The in-use test skips ids still taken after the range wraps; 0 comes back only when every id
    // from 1000000 up is taken.
    const int32_t id = m_imageIds.take([this](int32_t candidate) { return find(candidate) != nullptr; });
    if (id == 0)
        return 0;
    GGRef<GameImage> image = GGRef<GameImage>::adopt(GameImage::make(id, node));
    image->position = position;
    m_images.push_back(std::move(image));
    return id;
}

GameImage* ImageUI::find(int32_t image) const
{
    if (image == 0)
        return nullptr;
    for (const GGRef<GameImage>& entry : m_images) {
        if (entry->id == image)
            return entry.get();
    }
    return nullptr;
}

ButtonData* ImageUI::findButton(int32_t button) const
{
    if (button == 0)
        return nullptr;
    for (const GGRef<ButtonData>& entry : m_buttons) {
        if (entry->id == button)
            return entry.get();
    }
    return nullptr;
}

void ImageUI::removeButtonsOf(int32_t image)
{
    std::erase_if(m_buttons, [image](const GGRef<ButtonData>& button) {
        return button->image == image || button->parent == image;
    });
}

void ImageUI::removeImage(const GameImage* image)
{
    const auto found = std::find(m_images.begin(), m_images.end(), image);
    if (found != m_images.end())
        m_images.erase(found);
}

void ImageUI::deleteImage(int32_t id)
{
    GameImage* found = find(id);
    if (!found)
        return;
    // Held to the end: the children below and the lists let go of it first.
    const GGRef<GameImage> image = GGRef<GameImage>::retain(found);
    removeButtonsOf(id);
    deleteImagesChildren(id);
    // Only a parented image gets scale 1 and full alpha across its tree before it is taken out of
    // its parent's children.
    if (image->parentId != 0) {
        image->scaleX = 1;
        image->scaleY = 1;
        image->forTree([](GameImage& each) { each.node->setAlphaTree(1); });
        if (GameImage* parent = find(image->parentId))
            parent->removeChild(image.get());
    }
    removeImage(image.get());
    // Its effect motor and any event-manager motors for it are dropped while the local reference
    // still keeps it alive.
    image->stopEffect();
    if (GGEventManager* manager = eventManager())
        manager->removeMotorsFor(image.get());
}

void ImageUI::deleteImagesChildren(int32_t id)
{
    // Each deletion changes the list, so look again after every one.
    for (;;) {
        const auto child =
            std::find_if(m_images.begin(), m_images.end(),
                         [id](const GGRef<GameImage>& image) { return image->parentId == id; });
        if (child == m_images.end())
            return;
        // deleteImage deletes the child's own children first, so a whole subtree goes depth first.
        deleteImage((*child)->id);
    }
}

bool ImageUI::sortImage(int32_t id, int32_t key)
{
    GameImage* found = find(id);
    if (!found)
        return false;
    // Held while out of the list, since removeImage drops the list's reference. Keys run high to
    // low: with keys 5, 3, 1, a new key of 3 goes after the old 3 and before the 1.
    GGRef<GameImage> image = GGRef<GameImage>::retain(found);
    image->sortKey = key;
    removeImage(image.get());
    const auto lower = std::find_if(m_images.begin(), m_images.end(),
                                    [key](const GGRef<GameImage>& other) { return other->sortKey < key; });
    m_images.insert(lower, std::move(image));
    return true;
}

ParentResult ImageUI::parentChild(int32_t parentId, int32_t childId)
{
    GameImage* parent = find(parentId);
    GameImage* child = find(childId);
    // An id of 0 is refused too, since find returns null for 0.
    if (parentId == childId || !parent || !child)
        return ParentResult::Refused;
    // A parent below its own child would make drawing, deleting and the hit
    // test go round for ever.
    if (child->contains(parent))
        return ParentResult::Cycle;
    const GGRef<GameImage> held = GGRef<GameImage>::retain(child);
    // find(0) is null, so a top-level child has no earlier parent to leave.
    if (GameImage* previous = find(child->parentId))
        previous->removeChild(child);
    child->parentId = parentId;
    parent->children.push_back(held);
    return ParentResult::Done;
}

void ImageUI::pushPopFrozen(Freeze change)
{
    // Changes are counted, so two pushes need two pops before buttons answer again.
    const int32_t delta = change == Freeze::Push ? 1 : -1;
    for (const GGRef<GameImage>& image : m_images)
        image->frozen += delta;
}

int32_t ImageUI::createButton(const Value& value, int32_t image, int32_t parent, const Value& code)
{
    const int32_t id =
        m_buttonIds.take([this](int32_t candidate) { return findButton(candidate) != nullptr; });
    if (id == 0)
        return 0;
    // At the front, so buttonAt tries the newest button first; the scene then refreshes the hover
    // in case the new button lies under the pointer.
    m_buttons.insert(m_buttons.begin(),
                     GGRef<ButtonData>::adopt(ButtonData::make(id, image, parent, Held(code), Held(value))));
    if (m_refreshHover)
        m_refreshHover();
    return id;
}

bool ImageUI::blocksButtons(const GameImage* image) const
{
    return image->hidden || image->untouchable || image->frozen > 0;
}

bool ImageUI::ancestorsAllowButtons(const GameImage* image) const
{
    // Parenting refuses cycles, but the walk is bounded all the same.
    size_t steps = 0;
    // The walk starts at the button's parent image and stops when find meets parent id 0, or after
    // one step more than there are images.
    for (const GameImage* each = image; each && steps <= m_images.size();
         each = find(each->parentId), ++steps) {
        if (blocksButtons(each))
            return false;
    }
    return true;
}

std::optional<GGRect> ImageUI::touchableArea(const ButtonData& button) const
{
    const GameImage* image = find(button.image);
    if (!image || blocksButtons(image))
        return std::nullopt;
    const GameImage* parent = find(button.parent);
    if (!ancestorsAllowButtons(parent))
        return std::nullopt;
    // Only the parent's position and x scale apply, on both axes: an image at x 10 with bounds 0
    // to 20 under a parent at x 100 with scale 2 spans x 120 to 160. min and max keep the corners
    // in order under a negative scale.
    const GGPoint origin = parent ? parent->position : GGPoint{};
    const float scale = parent ? parent->scaleX : 1;
    const GGRect bounds = image->node->bounds();
    const float xa = (image->position.x + bounds.x0) * scale + origin.x;
    const float xb = (image->position.x + bounds.x1) * scale + origin.x;
    const float ya = (image->position.y + bounds.y0) * scale + origin.y;
    const float yb = (image->position.y + bounds.y1) * scale + origin.y;
    return GGRect{std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
}

int32_t ImageUI::buttonAt(GGPoint screen)
{
    for (const GGRef<ButtonData>& button : m_buttons) {
        const std::optional<GGRect> area = touchableArea(*button);
        // Edges count as inside, and the first hit in list order wins.
        if (area && screen.x >= area->x0 && screen.x <= area->x1 && screen.y >= area->y0 &&
            screen.y <= area->y1)
            return button->id;
    }
    return 0;
}

void ImageUI::buttonCentres(std::vector<GGPoint>& out)
{
    for (const GGRef<ButtonData>& button : m_buttons) {
        if (const std::optional<GGRect> area = touchableArea(*button))
            out.push_back({(area->x0 + area->x1) / 2, (area->y0 + area->y1) / 2});
    }
}

void ImageUI::sendButtonEvent(int32_t buttonId, int32_t event, GGPoint screen, int32_t buttons)
{
    ButtonData* found = findButton(buttonId);
    // Only closure code can run, and nothing runs without a host.
    if (!found || found->code->kind != Mossy::kClosure || !m_host)
        return;
    // The code may delete the button (its image, say); the button and the
    // values it holds stay alive until the code returns.
    const GGRef<ButtonData> button = GGRef<ButtonData>::retain(found);
    Mossy::MossyVM& vm = m_host->vm();
    // Four arguments are pushed: the button's value, the event, the point and the pointer buttons.
    // The record fails if any push fails.
    m_host->scheduler().runOnNewRecord(
        vm, {.global = true, .pauseable = false}, [&](Mossy::ThreadRecord& record) {
            Mossy::Thread& thread = *record.thread;
            if (!thread.pushValue(*button->value) || !thread.pushInt(event) ||
                !thread.pushPoint(screen.x, screen.y) || !thread.pushInt(buttons))
                return Mossy::ThreadState::Failed;
            return thread.callFunction(nullptr, button->code->closure, 4, false);
        });
}

void ImageUI::refreshButtonHover(GGPoint screen, ButtonPointer& pointer)
{
    const int32_t under = buttonAt(screen);
    if (under != 0 && under == pointer.hovered) {
        sendButtonEvent(under, kButtonMoved, screen, 0);
        return;
    }
    // The pointer state is settled before any code runs: button code may
    // make buttons, which refreshes the hover again.
    const int32_t left = pointer.hovered;
    // While a button is pressed, only that button can take the hover: pressed 7 and under 9 sends
    // the old hover its exit, and nothing enters. The exit is always sent before the enter.
    const bool enters = under != 0 && (pointer.pressed == 0 || pointer.pressed == under);
    pointer.hovered = enters ? under : 0;
    if (left != 0)
        sendButtonEvent(left, kButtonExited, screen, 0);
    if (enters)
        sendButtonEvent(under, kButtonEntered, screen, 0);
}

void ImageUI::clear()
{
    // The list is moved out first, so the effects and motors are stopped on images the list no
    // longer holds; the local vector keeps them alive until the loop ends. Both id ranges then
    // start again from their first values.
    const std::vector<GGRef<GameImage>> images = std::move(m_images);
    m_images.clear();
    m_buttons.clear();
    for (const GGRef<GameImage>& image : images) {
        image->stopEffect();
        if (GGEventManager* manager = eventManager())
            manager->removeMotorsFor(image.get());
    }
    m_imageIds = kImageIds;
    m_buttonIds = kButtonIds;
}
