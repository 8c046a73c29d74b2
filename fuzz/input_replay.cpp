// libFuzzer target for input replay files: each input is read as a replay
// (text, JSON or binary value form) and, when accepted, drained frame by
// frame as the main loop takes it. An accepted replay keeps its promises:
// events in frame order from frame 1, only the SDL event kinds the file
// format names, buttons among the three, texts ending inside their buffer,
// and every event handed out exactly once by the frame of the last one.
#include "FuzzRuntime.h"

#include "app/GGInputReplay.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool knownKind(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_WINDOWEVENT:
    case SDL_QUIT: return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT ||
               event.button.button == SDL_BUTTON_MIDDLE;
    case SDL_TEXTINPUT: {
        const size_t length = strnlen(event.text.text, sizeof event.text.text);
        return length > 0 && length < sizeof event.text.text;
    }
    default: return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GGPoolScope pool;
    std::string error;
    std::optional<GGInputReplay> replay =
        GGInputReplay::parse(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!replay) {
        check(!error.empty());
        return 0;
    }
    int32_t previous = 1;
    for (const GGReplayEvent& event : replay->events()) {
        check(event.frame >= previous && knownKind(event.event));
        previous = event.frame;
    }
    // Frame numbers can be huge; the drain walks only the frames that have
    // events, as an idle stretch of the main loop takes none.
    size_t taken = 0;
    for (const GGReplayEvent& due : replay->events()) {
        while (replay->next(due.frame))
            ++taken;
    }
    check(taken == replay->events().size() && !replay->next(replay->lastFrame()));
    return 0;
}
