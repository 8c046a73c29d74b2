// The game's UI images and buttons: the image list (creation order, changed
// only by sorting), the button list (newest first), their id ranges, and
// what the scene asks of them through GameUI: updating, drawing, the button
// hit test, hover and the running of button code. The natives reach the
// one process-wide list through imageUI(); the scene installs it at start
// with installGameUI.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGRef.h"
#include "game/GameSeams.h"
#include "game/ui/ButtonData.h"
#include "game/ui/GameImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Mossy {
class ScriptHost;
struct Value;
} // namespace Mossy

// Ids handed out from first to last, then from first again; ids still in
// use are passed over.
struct IdRange {
    int32_t first;
    int32_t last;
    int32_t next;

    // 0 when every id of the range is in use.
    template <class InUse> int32_t take(InUse inUse)
    {
        const int64_t size = static_cast<int64_t>(last) - first + 1;
        for (int64_t tried = 0; tried < size; ++tried) {
            const int32_t id = next;
            next = next == last ? first : next + 1;
            if (!inUse(id))
                return id;
        }
        return 0;
    }
};

constexpr IdRange kImageIds{1000000, 2147483647, 1000000};
constexpr IdRange kButtonIds{2000000, 2147483647, 2000000};

enum class ParentResult {
    Done,
    // The same id twice, or an id that names no image: nothing changes.
    Refused,
    // The parent is the child or one of its descendants.
    Cycle,
};

// The scene's one call back from the UI: refresh the button hover at its
// pointer, as it does after a button is made under it.
using HoverRefresh = void (*)();

class ImageUI final : public GameUI {
  public:
    ImageUI() = default;
    ~ImageUI() override;
    ImageUI(const ImageUI&) = delete;
    ImageUI& operator=(const ImageUI&) = delete;

    void update(float dt) override;
    void draw() override;
    int32_t buttonAt(GGPoint screen) override;
    void buttonCentres(std::vector<GGPoint>& out) override;
    void sendButtonEvent(int32_t button, int32_t event, GGPoint screen, int32_t buttons) override;
    void refreshButtonHover(GGPoint screen, ButtonPointer& pointer) override;
    void deleteImage(int32_t image) override;
    bool imageExists(int32_t image) override { return find(image) != nullptr; }
    void clear() override;

    // Where button code runs, and how the scene refreshes the button hover
    // at its pointer after a button is made (nothing when null).
    void setScriptHost(Mossy::ScriptHost* host) { m_host = host; }
    void setHoverRefresh(HoverRefresh refresh) { m_refreshHover = refresh; }

    // Appends an image of the node at the position; its id, or 0 without a
    // node.
    int32_t addImage(GGRenderNode* node, GGPoint position);
    GameImage* find(int32_t image) const;
    // Deletes every image whose parent is the image.
    void deleteImagesChildren(int32_t image);
    // Stores the key and places the image in front of the first other image
    // of a lower key (at the end when there is none); false for no image.
    bool sortImage(int32_t image, int32_t key);
    ParentResult parentChild(int32_t parent, int32_t child);
    // Adds 1 to (push) or takes 1 from every image's frozen counter.
    enum class Freeze { Push, Pop };
    void pushPopFrozen(Freeze change);
    // A new button in front of the others; its id.
    int32_t createButton(const Mossy::Value& value, int32_t image, int32_t parent, const Mossy::Value& code);
    ButtonData* findButton(int32_t button) const;

    const std::vector<GGRef<GameImage>>& images() const { return m_images; }
    const std::vector<GGRef<ButtonData>>& buttons() const { return m_buttons; }

  private:
    bool blocksButtons(const GameImage* image) const;
    // The screen rectangle the button answers in; none while its image or
    // an ancestor is hidden, untouchable or frozen.
    std::optional<GGRect> touchableArea(const ButtonData& button) const;
    bool ancestorsAllowButtons(const GameImage* image) const;
    void removeButtonsOf(int32_t image);
    void removeImage(const GameImage* image);

    std::vector<GGRef<GameImage>> m_images;
    std::vector<GGRef<ButtonData>> m_buttons;
    IdRange m_imageIds = kImageIds;
    IdRange m_buttonIds = kButtonIds;
    Mossy::ScriptHost* m_host = nullptr;
    HoverRefresh m_refreshHover = nullptr;
};

// The process-wide UI list.
ImageUI& imageUI();
// Makes the UI list the scene's GameUI: button code runs on host, and
// refreshHover is how the UI asks the scene to refresh the button hover at
// its pointer (after createButton). The scene calls it at start, once its
// host exists.
void installGameUI(Mossy::ScriptHost& host, HoverRefresh refreshHover);
// Empties the list, forgets the host and puts the quiet stand-in back; the
// scene calls it when it stops.
void uninstallGameUI();
