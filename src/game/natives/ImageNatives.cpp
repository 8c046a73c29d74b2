// Every native here names images by id through the shared image id reader;
// an id that names no image makes the native do nothing. Tweens are motors
// of the event manager bound to their image, so they stand still while the
// game is paused and go when the image is deleted; the pop and the wiggle
// are the image's own effect motor, which runs whenever the UI updates.
#include "game/natives/ImageNatives.h"

#include "core/GGLog.h"
#include "core/GGString.h"
#include "game/natives/NativeArgs.h"
#include "game/ui/ImageUI.h"
#include "render/GGEventManager.h"
#include "render/GGFontCache.h"
#include "render/GGImage.h"
#include "render/GGSpriteSheet.h"
#include "render/GGTextLayout.h"
#include "render/GGTextSprite.h"

using Mossy::Thread;
using Mossy::Value;

namespace {

// Returned when an image id reader fails; these natives add no usage message of their own then.
constexpr int kFailed = Mossy::kErrorGeneric;
// createTextImage's flags: what 0 stands for, and the drop-shadow request.
constexpr uint32_t kDefaultTextFlags = kTextCentred;
// A set bit makes createTextImage give the sprite a black, opaque drop shadow offset by (1, -1);
// the full flags, this bit included, still go to the sprite.
constexpr uint32_t kTextShadowFlag = 0x400000;
// The bits imageAlign may change; every other flag bit of a text sprite is kept.
constexpr uint32_t kTextAlignmentBits = kTextLeftAnchored | kTextCentred | kTextRightAligned;

// Keeps only the point of a script position; false leaves out untouched.
bool positionAt(Thread& thread, int index, GGPoint* out)
{
    ScriptPosition position;
    if (!readPosition(thread, index, &position))
        return false;
    *out = position.point;
    return true;
}

// Reads the image id of the first argument and runs apply on its image;
// nothing when the id names no image.
template <class Apply> int withImage(Thread& thread, int argCount, Apply apply)
{
    // The id is the first argument, wherever the count puts it (-argCount); an unknown id returns
    // 0 with nothing pushed, so getters give the script no value.
    int32_t id = 0;
    if (!readImageId(thread, -argCount, &id))
        return kFailed;
    GameImage* image = imageUI().find(id);
    return image ? apply(*image) : 0;
}

int pushImageId(Thread& thread, int32_t id) { return pushed(thread.pushInt(id)); }

// A float tween of the image over time; at once when there is no time or
// no event manager to run it.
void tweenFloat(GameImage& image, int32_t animation, float time, float from, float to,
                void (*apply)(GameImage&, float))
{
    // With no time or no manager the final value is applied once and from is ignored.
    GGEventManager* manager = eventManager();
    if (time <= 0 || !manager) {
        apply(image, to);
        return;
    }
    GameImage* target = &image;
    // The callback holds a bare pointer to the image; setTarget is what ties the motor's life to
    // the image.
    GGMotor* motor = manager->makeFloatMotor(curveOfAnimation(animation), time, from, to,
                                             [target, apply](float value) { apply(*target, value); }, {});
    motor->applyAnimationFlags(animation);
    // The motor holds the image while it runs; deleting the image drops it.
    motor->setTarget(&image);
}

void setScaleOf(GameImage& image, float scale)
{
    image.scaleX = scale;
    image.scaleY = scale;
}

void setAlphaOf(GameImage& image, float alpha)
{
    // Alpha goes to every image in the tree, each through its node's tree setter.
    image.forTree([alpha](GameImage& each) { each.node->setAlphaTree(alpha); });
}

GGRenderNode* nodeForName(GGString* name)
{
    // A name with a colon is looked up as a sheet frame, the whole name passed as both sheet and
    // frame; otherwise it is a plain image name.
    if (name->view().find(':') != std::string_view::npos)
        return findSheetImage(name, name, GGSheetMessages::Logged);
    return GGImage::imageNamed(name);
}

int addOrWarn(Thread& thread, GGRenderNode* node, GGPoint position, GGString* name)
{
    // A failed load warns and pushes id 0 rather than raising a script error.
    if (!node) {
        gameWarning("Can't load image %s", name->text());
        return pushImageId(thread, 0);
    }
    return pushImageId(thread, imageUI().addImage(node, position));
}

int nativeCreateImage(Thread& thread, int argCount)
{
    if (argCount == 0) {
        // With no arguments the image is an empty node; the reference from make is adopted so only
        // the one reference is taken.
        const GGRef<GGRenderNode> node = GGRef<GGRenderNode>::adopt(GGRenderNode::make());
        return pushImageId(thread, imageUI().addImage(node.get(), {}));
    }
    if (argCount == 1) {
        const GGRef<GGString> name = Mossy::engineString(thread.argStringObject(-1));
        if (!name)
            return usageError(thread);
        return addOrWarn(thread, nodeForName(name.get()), {}, name.get());
    }
    // Four arguments pass the registered range but match no form, so they are a usage error.
    if (argCount == 4)
        return usageError(thread);
    // Two or three arguments: sheet then frame, with an optional position last; without it the
    // position is a default GGPoint.
    const Mossy::String* sheet = thread.argStringObject(-argCount);
    const Mossy::String* frame = thread.argStringObject(-argCount + 1);
    GGPoint position;
    if (!sheet || !frame || (argCount == 3 && !positionAt(thread, -1, &position)))
        return usageError(thread);
    const GGRef<GGString> frameName = Mossy::engineString(frame);
    return addOrWarn(
        thread, findSheetImage(Mossy::engineString(sheet).get(), frameName.get(), GGSheetMessages::Logged),
        position, frameName.get());
}

int nativeCreateTextImage(Thread& thread, int)
{
    // Font id 0 is a usage error; an id the cache does not know only warns and pushes 0.
    const int32_t fontId = thread.argIntOrZero(-3);
    if (fontId == 0)
        return usageError(thread);
    GGBitmapFont* font = fontForId(fontId);
    if (!font) {
        gameWarning("Can't load font %d", fontId);
        return pushImageId(thread, 0);
    }
    const Mossy::String* text = thread.argStringObject(-2);
    if (!text)
        return pushImageId(thread, 0);
    // Flags 0 means centred text; any other value is used as given, with no alignment added.
    auto flags = static_cast<uint32_t>(thread.argIntOrZero(-1));
    if (flags == 0)
        flags = kDefaultTextFlags;
    GGTextSprite* sprite = GGTextSprite::make(font, Mossy::engineString(text).get(), flags);
    if (!sprite)
        return pushImageId(thread, 0);
    if (flags & kTextShadowFlag)
        sprite->setDropShadow({1, -1}, {0, 0, 0, 1});
    return pushImageId(thread, imageUI().addImage(sprite, {}));
}

int nativeImageReplaceText(Thread& thread, int argCount)
{
    // Only text images take new text; any other image, or a non-string text, is left as it is
    // without an error.
    return withImage(thread, argCount, [&](GameImage& image) {
        const Mossy::String* text = thread.argStringObject(-1);
        if (image.isText() && text)
            static_cast<GGTextSprite*>(image.node.get())->setText(Mossy::engineString(text).get());
        return 0;
    });
}

// Pushes 0 whether or not the id named an image.
int nativeDeleteImage(Thread& thread, int)
{
    int32_t id = 0;
    if (!readImageId(thread, -1, &id))
        return kFailed;
    imageUI().deleteImage(id);
    return pushImageId(thread, 0);
}

int nativeDeleteImagesChildren(Thread& thread, int)
{
    int32_t id = 0;
    if (!readImageId(thread, -1, &id))
        return kFailed;
    imageUI().deleteImagesChildren(id);
    return 0;
}

int nativeImageScale(Thread& thread, int argCount)
{
    // Registered for up to three arguments, but only two are accepted.
    if (argCount != 2)
        return usageError(thread);
    return withImage(thread, argCount, [&](GameImage& image) {
        GGPoint scale;
        // A point scales each axis; otherwise the argument must be a number, which scales both
        // axes alike.
        if (readPoint(thread, -1, &scale)) {
            image.scaleX = scale.x;
            image.scaleY = scale.y;
            return 0;
        }
        if (!thread.argValue(-1).isNumber())
            return usageError(thread);
        setScaleOf(image, thread.argFloatOrZero(-1));
        return 0;
    });
}

int nativeImageScaleFromTo(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        // Always a linear curve; arguments after the image are time, from, to.
        tweenFloat(image, kCurveLinear, thread.argFloatOrZero(-3), thread.argFloatOrZero(-2),
                   thread.argFloatOrZero(-1), setScaleOf);
        return 0;
    });
}

int nativeImageQuickPop(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        image.startPop(thread.argFloatOrZero(-2), thread.argFloatOrZero(-1));
        return 0;
    });
}

int nativeImageTextDropShadow(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        GGPoint offset;
        if (!readPoint(thread, -2, &offset))
            return usageError(thread);
        const GGColor color = colorFromScript(thread.argIntOrZero(-1));
        // Every text image in the tree gets the shadow; the other images are skipped.
        image.forTree([&](GameImage& each) {
            if (each.isText())
                static_cast<GGTextSprite*>(each.node.get())->setDropShadow(offset, color);
        });
        return 0;
    });
}

int nativeImageTextOutline(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        // The colour is the second argument whatever the count; the distance is 1 unless a third
        // argument gives it.
        const GGColor color = colorFromScript(thread.argIntOrZero(-argCount + 1));
        const float distance = argCount == 3 ? thread.argFloatOrZero(-1) : 1;
        image.forTree([&](GameImage& each) {
            if (each.isText())
                static_cast<GGTextSprite*>(each.node.get())->setOutline(color, distance);
        });
        return 0;
    });
}

int nativeImageRotate(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        image.rotation = thread.argFloatOrZero(-1);
        return 0;
    });
}

int nativeImageSize(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        const GGRect bounds = image.node->bounds();
        // Size is the node's bounds, width x1 - x0 and height y1 - y0, pushed as a point.
        return pushed(thread.pushPoint(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0));
    });
}

int nativeImageAt(Thread& thread, int argCount)
{
    // One argument reads the position, two set it; three pass the registered range but are
    // refused.
    if (argCount == 3)
        return usageError(thread);
    return withImage(thread, argCount, [&](GameImage& image) {
        if (argCount == 1)
            return pushed(thread.pushPoint(image.position.x, image.position.y));
        if (!positionAt(thread, -1, &image.position))
            return usageError(thread);
        return 0;
    });
}

int nativeImageMoveFromTo(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        // Arguments after the image: animation, time, from, to; both positions are read before the
        // time check, so a bad position is a usage error even with zero time.
        const int32_t animation = thread.argIntOrZero(-4);
        const float time = thread.argFloatOrZero(-3);
        GGPoint from;
        GGPoint to;
        if (!positionAt(thread, -2, &from) || !positionAt(thread, -1, &to))
            return usageError(thread);
        GGEventManager* manager = eventManager();
        // As with float tweens, no time or no manager jumps straight to the end point.
        if (time <= 0 || !manager) {
            image.position = to;
            return 0;
        }
        GameImage* target = &image;
        GGMotor* motor = manager->makePointMotor(curveOfAnimation(animation), time, from, to,
                                                 [target](GGPoint point) { target->position = point; });
        motor->applyAnimationFlags(animation);
        motor->setTarget(&image);
        return 0;
    });
}

int nativeImageAlign(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        if (!image.isText())
            return 0;
        auto* sprite = static_cast<GGTextSprite*>(image.node.get());
        // Only the alignment bits change; the wrap width stays.
        const auto alignment = static_cast<uint32_t>(thread.argIntOrZero(-1)) & kTextAlignmentBits;
        sprite->setFlags((sprite->flags() & ~kTextAlignmentBits) | alignment);
        return 0;
    });
}

int nativeImageFilter(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        const bool linear = thread.argIntOrZero(-1) != 0;
        // Any nonzero argument asks for linear filtering, applied to every node of the tree.
        image.forTree([linear](GameImage& each) { each.node->setFilterTree(linear); });
        return 0;
    });
}

int nativeImageAlpha(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        setAlphaOf(image, thread.argFloatOrZero(-1));
        return 0;
    });
}

// The curve comes first, after the image, whatever the usage text shows.
int nativeImageAlphaFromTo(Thread& thread, int argCount)
{
    // Arguments from the end: to (-1), from (-2), time (-3), animation (-4).
    return withImage(thread, argCount, [&](GameImage& image) {
        tweenFloat(image, thread.argIntOrZero(-4), thread.argFloatOrZero(-3), thread.argFloatOrZero(-2),
                   thread.argFloatOrZero(-1), setAlphaOf);
        return 0;
    });
}

int nativeImageColor(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        // The colour is made opaque, then set on every node of the tree, so alpha stays with
        // imageAlpha.
        const GGColor color = opaqueColorFromScript(thread.argIntOrZero(-1));
        image.forTree([&color](GameImage& each) { each.node->setColorTree(color); });
        return 0;
    });
}

int nativeImageWiggle(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        // Arguments after the image: time, amount and a loop count.
        image.startWiggle(thread.argFloatOrZero(-3), thread.argFloatOrZero(-2), thread.argIntOrZero(-1));
        return 0;
    });
}

int nativeImageScissor(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        image.scissor = {thread.argFloatOrZero(-4), thread.argFloatOrZero(-3), thread.argFloatOrZero(-2),
                         thread.argFloatOrZero(-1)};
        // The scissor is on unless all four values are zero, so imageScissor(image, 0, 0, 0, 0)
        // turns it off.
        image.scissorOn =
            image.scissor.x != 0 || image.scissor.y != 0 || image.scissor.dx != 0 || image.scissor.dy != 0;
        return 0;
    });
}

int nativeImageSort(Thread& thread, int argCount)
{
    int32_t id = 0;
    if (!readImageId(thread, -argCount, &id))
        return kFailed;
    // Two arguments set the sort key and only warn when the image is missing; one argument pushes
    // the current key.
    if (argCount == 2) {
        if (!imageUI().sortImage(id, thread.argIntOrZero(-1)))
            gameWarning("imageSort(): Can't find image %d", id);
        return 0;
    }
    const GameImage* image = imageUI().find(id);
    // A missing image warns and pushes nothing.
    if (!image) {
        gameWarning("imageSort(): Can't find image %d", id);
        return 0;
    }
    return pushed(thread.pushInt(image->sortKey));
}

int nativeImageHide(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        image.hidden = thread.argIntOrZero(-1) != 0;
        return 0;
    });
}

int nativeImageTouchable(Thread& thread, int argCount)
{
    return withImage(thread, argCount, [&](GameImage& image) {
        // The flag is stored inverted: 0 makes the image untouchable, any other value touchable.
        image.untouchable = thread.argIntOrZero(-1) == 0;
        return 0;
    });
}

int nativeImageParentChild(Thread& thread, int)
{
    int32_t parent = 0;
    int32_t child = 0;
    if (!readImageId(thread, -2, &parent) || !readImageId(thread, -1, &child))
        return kFailed;
    // Only a cycle is reported; any other parent result passes silently.
    if (imageUI().parentChild(parent, child) == ParentResult::Cycle)
        return usageError(thread);
    return 0;
}

int nativeImagePushPopFrozen(Thread& thread, int)
{
    int32_t state = 0;
    if (!readImageId(thread, -1, &state))
        return kFailed;
    // The argument is read with the id reader; nonzero pushes a freeze, zero pops one.
    imageUI().pushPopFrozen(state != 0 ? ImageUI::Freeze::Push : ImageUI::Freeze::Pop);
    return 0;
}

int nativeFindButtonAt(Thread& thread, int)
{
    GGPoint point;
    // A position that cannot be read gives null, not an error; so does a point with no button.
    if (!positionAt(thread, -1, &point))
        return pushed(thread.pushNull());
    const ButtonData* button = imageUI().findButton(imageUI().buttonAt(point));
    return pushed(button ? thread.pushValue(*button->value) : thread.pushNull());
}

int nativeCreateButton(Thread& thread, int)
{
    int32_t image = 0;
    int32_t parent = 0;
    if (!readImageId(thread, -3, &image) || !readImageId(thread, -2, &parent))
        return kFailed;
    // The first and last arguments are script values handed on as given; the new button's id is
    // pushed.
    return pushed(
        thread.pushInt(imageUI().createButton(thread.argValue(-4), image, parent, thread.argValue(-1))));
}

// Array order is the order this family registers in, after the waits and before sound.
constexpr Mossy::NativeEntry kImageNatives[] = {
    {"createImage", 0, 4, nativeCreateImage, "createImage(sheet,image,point)"},
    {"createTextImage", 3, 3, nativeCreateTextImage, "createTextImage(font, text, flags)"},
    {"imageReplaceText", 2, 2, nativeImageReplaceText, "imageReplaceText(image,text)"},
    {"deleteImage", 1, 1, nativeDeleteImage, "deleteImage(image)"},
    {"deleteImagesChildren", 1, 1, nativeDeleteImagesChildren, "deleteImagesChildren(image)"},
    {"imageScale", 2, 3, nativeImageScale, "imageScale(image, scale) | imageScale(image, point)"},
    {"imageScaleFromTo", 4, 4, nativeImageScaleFromTo, "imageScaleFromTo(image, time, from, to)"},
    {"imageQuickPop", 3, 3, nativeImageQuickPop, "imageQuickPop(image, time, amount)"},
    {"imageTextDropShadow", 3, 3, nativeImageTextDropShadow, "imageTextDropShadow(image,offset,color)"},
    {"imageTextOutline", 2, 3, nativeImageTextOutline, "imageTextOutline(image, color[, dist=1)"},
    {"imageRotate", 2, 2, nativeImageRotate, "imageRotate(image, angle)"},
    {"imageSize", 1, 1, nativeImageSize, "imageSize(image)"},
    {"imageAt", 1, 3, nativeImageAt, "imageAt(image, pos)"},
    {"imageMoveFromTo", 5, 5, nativeImageMoveFromTo, "imageMoveFromTo(image, type, time, from, to)"},
    {"imageAlign", 2, 2, nativeImageAlign, "imageAlign(image, alignment)"},
    {"imageFilter", 2, 2, nativeImageFilter, "imageFilter(image, filter)"},
    {"imageAlpha", 2, 2, nativeImageAlpha, "imageAlpha(image, alpha)"},
    {"imageAlphaFromTo", 5, 5, nativeImageAlphaFromTo, "imageAlphaFromTo(image, time, from, to)"},
    {"imageColor", 2, 2, nativeImageColor, "imageColor(image,color)"},
    {"imageWiggle", 4, 4, nativeImageWiggle, "imageWiggle(image, time, amount, loops)"},
    {"imageScissor", 5, 5, nativeImageScissor, "imageScissor(image, x, y, dx, dy)"},
    {"imageSort", 1, 2, nativeImageSort, "imageSort(image, sort)"},
    {"imageHide", 2, 2, nativeImageHide, "imageHide(image, state)"},
    {"imageTouchable", 2, 2, nativeImageTouchable, "imageTouchable(image, state)"},
    {"imageParentChild", 2, 2, nativeImageParentChild, "parent_image, child_image"},
    {"imagePushPopFrozen", 1, 1, nativeImagePushPopFrozen, "imagePushPopFrozen(image, state)"},
    {"findButtonAt", 1, 1, nativeFindButtonAt, "findButtonAt(screen_pos)"},
    {"createButton", 4, 4, nativeCreateButton, "createButton(id, image, parent, code)"},
};

} // namespace

// Called by registerGameNatives, second of its families.
void registerImageNatives(Mossy::MossyVM& vm) { vm.registerNatives(kImageNatives); }
