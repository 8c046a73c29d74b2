// Additive mixing: each note is rendered into the track at its start with a
// linear attack and release; noise comes from a fixed-seed generator so the
// files are the same on every run.
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gencontent {

// Negative lengths give an empty buffer, and the sample count is truncated: 1.0 s is 22050
// samples.
Track::Track(float seconds) : m_samples(static_cast<size_t>(std::max(seconds, 0.0f) * kSampleRate)) {}

void Track::add(const Note& note)
{
    // A negative start is clamped to zero with the note's own time still starting at 0, so the
    // note is shifted rather than cut at its head.
    const auto first = static_cast<size_t>(std::max(note.start, 0.0f) * kSampleRate);
    const auto count = static_cast<size_t>(note.length * kSampleRate);
    double phase = 0;
    // Samples past the end of the track are dropped, so a note running over the track's length is
    // cut off.
    for (size_t i = 0; i < count && first + i < m_samples.size(); ++i) {
        const float t = static_cast<float>(i) / kSampleRate;
        float envelope = 1;
        if (t < note.attack)
            envelope = t / note.attack;
        // Attack and release are linear ramps, and the lower of the two wins where they overlap.
        // With length 0.05, attack 0.005 and release 0.025, at t = 0.03 the envelope is 0.02 /
        // 0.025 = 0.8.
        if (note.length - t < note.release)
            envelope = std::min(envelope, std::max(note.length - t, 0.0f) / note.release);
        // A downward slide cannot go below 1 Hz, so the oscillator never stops or runs backwards.
        const float frequency = std::max(note.frequency + note.slide * t, 1.0f);
        phase += frequency / kSampleRate;
        // The phase is accumulated per sample and wrapped into [0, 1), so a slide changes pitch
        // without jumps in the waveform.
        phase -= std::floor(phase);
        float v = 0;
        switch (note.wave) {
        case Wave::sine: v = static_cast<float>(std::sin(2 * std::numbers::pi * phase)); break;
        case Wave::square: v = phase < 0.5 ? 0.6f : -0.6f; break;
        case Wave::triangle: v = static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase); break;
        case Wave::saw: v = static_cast<float>(2 * phase - 1) * 0.7f; break;
        case Wave::noise:
            // The generator state belongs to the track and carries over between notes. The noise
            // therefore depends on the order of add calls, and the same order always gives the
            // same samples.
            m_noise = m_noise * 1664525u + 1013904223u;
            // The top 24 bits are divided by 2^24, giving [0, 1), which is then mapped to [-1, 1).
            v = static_cast<float>(m_noise >> 8) / static_cast<float>(1u << 24) * 2 - 1;
            break;
        }
        m_samples[first + i] += v * envelope * note.volume;
    }
}

void Track::lowPass(float cutoff, float start, float end)
{
    // This is a one-pole smoother. At a 500 Hz cut-off, rc is about 0.000318 and dt about
    // 0.0000454, so alpha is about 0.125 and each output moves an eighth of the way toward its
    // input.
    const float rc = 1.0f / (2 * std::numbers::pi_v<float> * cutoff);
    const float dt = 1.0f / kSampleRate;
    const float alpha = dt / (rc + dt);
    const auto first = static_cast<size_t>(start * kSampleRate);
    const size_t last =
        end < 0 ? m_samples.size() : std::min(m_samples.size(), static_cast<size_t>(end * kSampleRate));
    // The filter state starts at zero at `first`, so the filtered stretch ramps in from silence.
    float y = 0;
    for (size_t i = first; i < last; ++i) {
        y += alpha * (m_samples[i] - y);
        m_samples[i] = y;
    }
}

void Track::gain(float k)
{
    for (float& s : m_samples)
        s *= k;
}

void Track::normalise(float peak)
{
    float loudest = 0;
    for (const float s : m_samples)
        loudest = std::max(loudest, std::abs(s));
    if (loudest > 0)
        gain(peak / loudest);
}

void Track::seamLoop(float seconds)
{
    // The crossfade covers at most half the buffer. At i = 0 the output is entirely the tail's
    // sample, rising to the head's own by i = n.
    const auto n = std::min(static_cast<size_t>(seconds * kSampleRate), m_samples.size() / 2);
    const size_t tail = m_samples.size() - n;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        m_samples[i] = m_samples[i] * t + m_samples[tail + i] * (1 - t);
    }
    // Dropping the tail makes the wrap from the new end back to sample 0 continue where the tail
    // left off.
    m_samples.resize(tail);
}

float noteFrequency(const char* name)
{
    // Only capital letters A to G, then an optional "#" or "b", then one octave digit are read. An
    // octave digit that is missing defaults to 4.
    if (!name || name[0] == '-' || name[0] == 0)
        return 0;
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = name[0];
    if (letter < 'A' || letter > 'G')
        return 0;
    int semitone = kSemitone[letter - 'A'];
    const char* p = name + 1;
    if (*p == '#') {
        ++semitone;
        ++p;
    } else if (*p == 'b') {
        --semitone;
        ++p;
    }
    const int octave = *p >= '0' && *p <= '9' ? *p - '0' : 4;
    // A sits 9 semitones above C. Bb3 gives 10 semitones in octave 3, so fromA4 = -12 + 10 - 9 =
    // -11, and the frequency is about 233.1 Hz.
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0f * std::pow(2.0f, static_cast<float>(fromA4) / 12.0f);
}

} // namespace gencontent
