// Reading the replay file and turning its events into SDL events. Every
// event is checked before the run: a replay that stops half-way would make
// a CI run pass or fail for the wrong reason.
#include "app/GGInputReplay.h"

#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGFormat.h"
#include "core/GGJson.h"
#include "core/GGNumber.h"
#include "core/GGString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// The event kinds a replay entry may name in "type"; readEvent turns each into exactly one SDL
// event.
enum class Kind { PointerMove, PointerDown, PointerUp, Wheel, KeyDown, KeyUp, Text, Focus, Quit };

struct KindName {
    const char* name;
    Kind kind;
};
// "type" strings are matched byte for byte against these names, so "PointerMove" or "pointermove"
// is refused as an unknown type.
constexpr KindName kKinds[] = {
    {"pointerMove", Kind::PointerMove},
    {"pointerDown", Kind::PointerDown},
    {"pointerUp", Kind::PointerUp},
    {"wheel", Kind::Wheel},
    {"keyDown", Kind::KeyDown},
    {"keyUp", Kind::KeyUp},
    {"text", Kind::Text},
    {"focus", Kind::Focus},
    {"quit", Kind::Quit},
};

struct ModifierName {
    const char* name;
    uint16_t bits;
};
// Each name sets only the left-hand modifier bit. "shift" gives KMOD_LSHIFT alone, several names
// OR together, and a repeated name changes nothing.
constexpr ModifierName kModifiers[] = {
    {"shift", KMOD_LSHIFT}, {"ctrl", KMOD_LCTRL}, {"alt", KMOD_LALT}, {"gui", KMOD_LGUI}};

// Numbers become frame counts, pixels and wheel steps held in 32-bit
// integers; anything larger (or not finite) is refused rather than converted
// with an undefined result.
constexpr float kLargestNumber = 1e9f;

// "button" 1 left, 2 right, 3 middle, as SDL numbers them.
constexpr uint8_t kReplayButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};

// Reads one event; false with the reason in *why.
class EventReader {
  public:
    // Keeps a reference to the entry, so the reader must not outlive the dictionary; readEvent
    // uses it only within one call.
    explicit EventReader(const GGDictionary& entry) : m_entry(entry) {}

    // Fails when the key is missing or not a number. The negated comparison also refuses NaN,
    // because every comparison with NaN is false: -5 passes, 2e9 and NaN fail. *out is written
    // only on success.
    bool number(const char* key, float* out, std::string* why) const
    {
        GGNumber* value = asNumber(m_entry.objectFor(key));
        if (!value) {
            *why = formatText("needs a number \"%s\"", key);
            return false;
        }
        const float number = value->floatValue();
        if (!(std::fabs(number) <= kLargestNumber)) {
            *why = formatText("\"%s\" is out of range", key);
            return false;
        }
        *out = number;
        return true;
    }

    bool text(const char* key, std::string* out, std::string* why) const
    {
        GGString* value = asString(m_entry.objectFor(key));
        if (!value) {
            *why = formatText("needs a text \"%s\"", key);
            return false;
        }
        *out = value->text();
        return true;
    }

    // Reads "x" before "y", and the || stops at the first failure, so *why names the first bad
    // key. Fractions truncate toward zero: 12.7 becomes 12 and -0.5 becomes 0. The range check in
    // number keeps both casts inside int32_t.
    bool point(SDL_Event& event, int32_t* x, int32_t* y, std::string* why) const
    {
        float fx = 0;
        float fy = 0;
        if (!number("x", &fx, why) || !number("y", &fy, why))
            return false;
        *x = static_cast<int32_t>(fx);
        *y = static_cast<int32_t>(fy);
        event.common.timestamp = 0;
        return true;
    }

    // A missing "mods" key means no modifiers and succeeds. A present one must be a list of the
    // four names. A non-text item skips the search and takes end(), so it fails with the same
    // message as an unknown name.
    bool modifiers(uint16_t* out, std::string* why) const
    {
        *out = 0;
        GGObject* value = m_entry.objectFor("mods");
        if (!value)
            return true;
        GGArray* list = asArray(value);
        if (!list) {
            *why = "\"mods\" must be a list";
            return false;
        }
        for (GGObject* item : *list) {
            GGString* name = asString(item);
            const ModifierName* found =
                name ? std::find_if(std::begin(kModifiers), std::end(kModifiers),
                                    [&](const ModifierName& m) { return name->view() == m.name; })
                     : std::end(kModifiers);
            if (found == std::end(kModifiers)) {
                *why = "\"mods\" holds something other than shift, ctrl, alt, gui";
                return false;
            }
            *out |= found->bits;
        }
        return true;
    }

  private:
    const GGDictionary& m_entry;
};

// Checks "frame", then "type", then the fields of that type, and stops at the first problem with
// its reason in *why. out->frame may already be written when a later check fails.
bool readEvent(const GGDictionary& entry, GGReplayEvent* out, std::string* why)
{
    const EventReader reader(entry);
    float frame = 0;
    if (!reader.number("frame", &frame, why))
        return false;
    // Only whole numbers of at least 1 pass. 3 passes. 2.5 fails because truncation gives 2 and 2
    // != 2.5. 0 fails. kLargestNumber has already bounded the value, so the int32_t casts are
    // defined.
    if (frame < 1 || frame != static_cast<float>(static_cast<int32_t>(frame))) {
        *why = "\"frame\" must be a whole number of at least 1";
        return false;
    }
    out->frame = static_cast<int32_t>(frame);
    std::string type;
    if (!reader.text("type", &type, why))
        return false;
    const KindName* kind =
        std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return type == k.name; });
    if (kind == std::end(kKinds)) {
        *why = formatText("unknown type \"%s\"", type.c_str());
        return false;
    }
    SDL_Event& event = out->event;
    // Zeroing leaves every field a kind does not set at 0, such as motion.state and
    // keysym.scancode, which next() fills in when the event is taken.
    std::memset(&event, 0, sizeof event);
    switch (kind->kind) {
    case Kind::PointerMove:
        event.type = SDL_MOUSEMOTION;
        return reader.point(event, &event.motion.x, &event.motion.y, why);
    case Kind::PointerDown:
    case Kind::PointerUp: {
        event.type = kind->kind == Kind::PointerDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        float button = 0;
        if (!reader.point(event, &event.button.x, &event.button.y, why) ||
            !reader.number("button", &button, why))
            return false;
        // The float is compared exactly, so 1.0 passes and 1.5 fails. The cast below is therefore
        // exact and the index lies in 0..2.
        if (button != 1 && button != 2 && button != 3) {
            *why = "\"button\" must be 1 (left), 2 (right) or 3 (middle)";
            return false;
        }
        // Maps the replay's button number to SDL's: "button" 2 becomes index 1, SDL_BUTTON_RIGHT.
        event.button.button = kReplayButtons[static_cast<int>(button) - 1];
        event.button.state = kind->kind == Kind::PointerDown ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        return true;
    }
    case Kind::Wheel: {
        event.type = SDL_MOUSEWHEEL;
        // The precise deltas are stored as read, and the integer ones truncate them: dx 1.6 gives
        // x 1, and dy -0.4 gives y 0.
        if (!reader.number("dx", &event.wheel.preciseX, why) ||
            !reader.number("dy", &event.wheel.preciseY, why))
            return false;
        event.wheel.x = static_cast<int32_t>(event.wheel.preciseX);
        event.wheel.y = static_cast<int32_t>(event.wheel.preciseY);
        return true;
    }
    case Kind::KeyDown:
    case Kind::KeyUp: {
        event.type = kind->kind == Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        std::string name;
        // "key" is read before "mods", so an entry lacking both reports the missing key. The name
        // is resolved by SDL's own key-name lookup.
        if (!reader.text("key", &name, why) || !reader.modifiers(&event.key.keysym.mod, why))
            return false;
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN) {
            *why = formatText("unknown key \"%s\"", name.c_str());
            return false;
        }
        // The scancode is looked up when the event is taken: SDL's key map
        // exists only once video is up.
        event.key.keysym.sym = key;
        event.key.state = kind->kind == Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
        return true;
    }
    case Kind::Text: {
        event.type = SDL_TEXTINPUT;
        std::string text;
        if (!reader.text("text", &text, why))
            return false;
        // The length is counted in bytes, and one byte is kept for the terminator. With a buffer
        // of N bytes, 1 to N-1 bytes are allowed, and the memcpy below copies size()+1 to include
        // the NUL.
        if (text.empty() || text.size() >= sizeof event.text.text) {
            *why = formatText("\"text\" must hold 1 to %zu bytes", sizeof event.text.text - 1);
            return false;
        }
        std::memcpy(event.text.text, text.c_str(), text.size() + 1);
        return true;
    }
    case Kind::Focus: {
        // "on" accepts only exactly 0 (focus lost) or 1 (focus gained).
        float on = 0;
        if (!reader.number("on", &on, why))
            return false;
        if (on != 0 && on != 1) {
            *why = "\"on\" must be 0 or 1";
            return false;
        }
        event.type = SDL_WINDOWEVENT;
        event.window.event = on != 0 ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        return true;
    }
    // A quit carries no fields beyond its type.
    case Kind::Quit: event.type = SDL_QUIT; return true;
    }
    // Every Kind returns inside the switch; this line only keeps the function from ending without
    // a value.
    return false;
}

} // namespace

// Reads the whole file and parses its bytes as text. Any error is prefixed with the path, for
// example path: event 3 needs a number "x".
std::optional<GGInputReplay> GGInputReplay::load(const char* path, std::string* error)
{
    const GGData* data = loadDataFromFile(path, 0, 0, -1);
    if (!data) {
        *error = formatText("%s: cannot be read", path);
        return std::nullopt;
    }
    std::optional<GGInputReplay> replay =
        parse(std::string(reinterpret_cast<const char*>(data->bytes()), data->length()), error);
    // *error already holds parse's message; it is rewritten with the path in front.
    if (!replay)
        *error = formatText("%s: %s", path, error->c_str());
    return replay;
}

// Clears the last parse error first, so a message left by an earlier parse is not reported for
// this text. The first malformed entry rejects the whole replay; indexes in messages count from 0.
std::optional<GGInputReplay> GGInputReplay::parse(const std::string& text, std::string* error)
{
    clearLastParseError();
    const GGDictionary* root = asDictionary(parseData(dataWithBytes(text.data(), text.size()), nullptr));
    if (!root) {
        const GGString* why = lastParseError();
        *error = formatText("not a value file: %s", why ? why->text() : "no dictionary");
        return std::nullopt;
    }
    const GGArray* list = asArray(root->objectFor("events"));
    if (!list) {
        *error = "no \"events\" array";
        return std::nullopt;
    }
    GGInputReplay replay;
    for (int32_t index = 0; index < list->count(); ++index) {
        const GGDictionary* entry = asDictionary(list->objectAt(index));
        GGReplayEvent event;
        // Preset so that a non-dictionary entry reports "event 2 is not a dictionary"; readEvent
        // overwrites it with its own reason when it fails.
        std::string why = "is not a dictionary";
        if (!entry || !readEvent(*entry, &event, &why)) {
            *error = formatText("event %d %s", index, why.c_str());
            return std::nullopt;
        }
        replay.m_events.push_back(event);
    }
    // A stable sort keeps file order within a frame. Entries frame 2 A, frame 1 B, frame 2 C
    // become B, A, C.
    std::stable_sort(replay.m_events.begin(), replay.m_events.end(),
                     [](const GGReplayEvent& a, const GGReplayEvent& b) { return a.frame < b.frame; });
    return replay;
}

// Once every event has been taken (m_next at the end), the vector is emptied before appending, so
// long random runs do not grow it. Events not yet taken are kept. Nothing sorts here, so callers
// must not add a frame earlier than the last.
void GGInputReplay::add(int32_t frame, const SDL_Event& event)
{
    if (m_next == m_events.size()) {
        m_events.clear();
        m_next = 0;
    }
    m_events.push_back({frame, event});
}

// The back is the latest frame because parse sorts and add appends in frame order.
int32_t GGInputReplay::lastFrame() const { return m_events.empty() ? 0 : m_events.back().frame; }

// Returns at most one event per call; the caller calls again until nothing is due. Any event whose
// frame is at or before FRAME is due, so one missed earlier is still delivered late.
std::optional<SDL_Event> GGInputReplay::next(int32_t frame)
{
    if (m_next >= m_events.size() || m_events[m_next].frame > frame)
        return std::nullopt;
    SDL_Event event = m_events[m_next++].event;
    switch (event.type) {
    // Motion carries the buttons held at this point: after a left down, a move gets state
    // SDL_BUTTON(SDL_BUTTON_LEFT).
    case SDL_MOUSEMOTION: event.motion.state = m_heldButtons; break;
    case SDL_MOUSEBUTTONDOWN: m_heldButtons |= SDL_BUTTON(event.button.button); break;
    case SDL_MOUSEBUTTONUP: m_heldButtons &= ~SDL_BUTTON(event.button.button); break;
    case SDL_KEYDOWN:
        // Held keys are a set keyed by scancode, so two downs of one key count once and a single
        // up clears it; scancodeHeld reads this set.
        event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
        m_heldKeys.insert(event.key.keysym.scancode);
        break;
    case SDL_KEYUP:
        event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
        m_heldKeys.erase(event.key.keysym.scancode);
        break;
    default: break;
    }
    return event;
}
