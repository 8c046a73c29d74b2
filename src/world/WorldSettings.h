// The settings and game properties the world reads from the scene, in one
// typed struct: how long a line of speech stays, whether lines stay until
// skipped, how much faster a hurried walk is, whether walkboxes are off.
#pragma once

#include <cstddef>

// How long a line stays: (bytes x charTime + baseTime) x speed + minTime.
struct LineTiming {
    float baseTime = 1.5f;
    float charTime = 0.04f;
    float minTime = 0.5f;
    float speed = 1.0f;
};

// The seconds a line of BYTES bytes stays on screen.
float lineDuration(size_t bytes, const LineTiming& timing);

// A line that stays until it is skipped lasts this long.
inline constexpr float kForeverLineSeconds = 99999;

struct WorldSettings {
    LineTiming lineTiming;
    // The game property "sayLineForever".
    bool sayLineForever = false;
    // The setting "fastWalkSpeed": how many times faster a hurried walk is.
    float fastWalkSpeed = 2.0f;
    // The setting "debugDisableWalkboxes".
    bool walkboxesDisabled = false;

    // The seconds a line of BYTES bytes stays, forever lines included.
    float lineSeconds(size_t bytes) const
    {
        return sayLineForever ? kForeverLineSeconds : lineDuration(bytes, lineTiming);
    }
};
