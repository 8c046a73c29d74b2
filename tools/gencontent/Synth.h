// Small sound synthesis for the sample game: oscillators, noise, envelopes
// and a one-pole filter, mixed into float buffers at one sample rate.
#pragma once

#include <cstdint>
#include <vector>

namespace gencontent {

constexpr int kSampleRate = 22050;

enum class Wave { sine, square, triangle, saw, noise };

struct Note {
    float start = 0;  // seconds
    float length = 0; // seconds
    float frequency = 0;
    float volume = 1;
    Wave wave = Wave::sine;
    float attack = 0.01f;
    float release = 0.1f;
    float slide = 0; // frequency change per second
};

class Track {
  public:
    explicit Track(float seconds);

    void add(const Note& note);
    // Low-pass with the given cut-off, from start to end (seconds).
    void lowPass(float cutoff, float start = 0, float end = -1);
    void gain(float k);
    // Scales so the loudest sample reaches `peak`.
    void normalise(float peak);
    // Fades the last `seconds` into the first ones, so a loop has no click
    // where it wraps.
    void seamLoop(float seconds);
    const std::vector<float>& samples() const { return m_samples; }

  private:
    std::vector<float> m_samples;
    uint32_t m_noise = 0x1234567u;
};

// Frequency of a note name such as "A4", "C#3" or "Bb2"; 0 for a rest "-".
float noteFrequency(const char* name);

} // namespace gencontent
