// One UI button: an image whose bounds are its area, the image whose
// position and scale place it, and the script code that gets its pointer
// events with the value the script gave when it made the button.
#pragma once

#include "core/GGObject.h"
#include "script/MossyHeld.h"

#include <cstdint>
#include <utility>

class ButtonData final : public GGObject {
  public:
    // A fresh +1 button; code and value are held while it lives.
    static ButtonData* make(int32_t id, int32_t image, int32_t parent, Mossy::Held code, Mossy::Held value)
    {
        return new ButtonData(id, image, parent, std::move(code), std::move(value));
    }

    const char* className() const override { return "ButtonData"; }

    const int32_t id;
    const int32_t image;
    const int32_t parent;
    const Mossy::Held code;
    const Mossy::Held value;

  private:
    ButtonData(int32_t buttonId, int32_t imageId, int32_t parentId, Mossy::Held buttonCode,
               Mossy::Held buttonValue)
        : id(buttonId), image(imageId), parent(parentId), code(std::move(buttonCode)),
          value(std::move(buttonValue))
    {
    }
};
