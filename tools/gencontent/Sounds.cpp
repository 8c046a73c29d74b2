// Each sound is a few notes: a creaking door is a sliding saw under noise, a
// pickup two bell tones, the waves slow swells of filtered noise. The theme
// is an original tune in D minor over a plodding bass, 16 bars of 1 second.
#include "Sounds.h"

namespace gencontent {

namespace {

// Sixty-four melody beats of 0.25 s make 16 s. The track is 16.5 s, so release tails past 16 s
// have room, and seamLoop(0.5) folds that last half second into the start. That leaves exactly 16
// s that loop cleanly.
Track theme()
{
    constexpr float kBeat = 0.25f;
    // Melody: one note name per beat, "-" holds a rest.
    static constexpr const char* kMelody[] = {
        "D4", "-",  "F4", "A4", "G4", "-",  "F4", "E4", "D4",  "-",  "A3", "-",  "C4", "D4", "E4", "-",
        "F4", "-",  "E4", "D4", "C4", "-",  "A3", "-",  "Bb3", "C4", "D4", "-",  "A3", "-",  "-",  "-",
        "D4", "-",  "F4", "A4", "C5", "-",  "A4", "G4", "F4",  "-",  "G4", "A4", "E4", "-",  "-",  "-",
        "F4", "E4", "D4", "-",  "C4", "D4", "E4", "-",  "D4",  "-",  "A3", "-",  "D4", "-",  "-",  "-"};
    static constexpr const char* kBass[] = {"D2", "D2", "Bb1", "A1", "D2",  "C2", "Bb1", "A1",
                                            "D2", "F2", "C2",  "A1", "Bb1", "C2", "A1",  "D2"};
    Track t(16.5f);
    for (int i = 0; i < 64; ++i) {
        const float f = noteFrequency(kMelody[i]);
        // noteFrequency gives 0 for "-", so rest beats add no note; they only lengthen the note
        // before them.
        if (f <= 0)
            continue;
        int length = 1;
        // A note holds through the rests after it for at most 3 beats. "A3" at index 28 is
        // followed by three rests, so it lasts 0.75 s and the fourth beat stays silent.
        while (i + length < 64 && kMelody[i + length][0] == '-' && length < 3)
            ++length;
        t.add({.start = static_cast<float>(i) * kBeat,
               .length = static_cast<float>(length) * kBeat,
               .frequency = f,
               .volume = 0.35f,
               .wave = Wave::triangle,
               .attack = 0.02f,
               .release = 0.12f});
        // The same note an octave up, as a faint sine, doubles each melody note.
        t.add({.start = static_cast<float>(i) * kBeat,
               .length = static_cast<float>(length) * kBeat,
               .frequency = f * 2,
               .volume = 0.06f,
               .wave = Wave::sine,
               .attack = 0.02f,
               .release = 0.1f});
    }
    // kBass has one note per bar; beats 0 and 2 each start a half-bar note of 0.5 s, so every bar
    // plays its bass note twice.
    for (int bar = 0; bar < 16; ++bar) {
        const float f = noteFrequency(kBass[bar]);
        for (int beat = 0; beat < 4; beat += 2)
            t.add({.start = static_cast<float>(bar) + static_cast<float>(beat) * kBeat,
                   .length = 2 * kBeat,
                   .frequency = f,
                   .volume = 0.3f,
                   .wave = Wave::sine,
                   .attack = 0.01f,
                   .release = 0.2f});
    }
    // seamLoop runs before normalise, so the peak is measured on the folded samples that are
    // actually written.
    t.seamLoop(0.5f);
    t.normalise(0.7f);
    return t;
}

// Five noise swells of 2.6 s start every 1.3 s, so each overlaps the next by half. The last would
// run to 7.8 s but is cut at the track's 6.6 s, and seamLoop(0.6) leaves 6.0 s. For noise the
// frequency field is unused.
Track waves()
{
    Track t(6.6f);
    for (int i = 0; i < 5; ++i)
        t.add({.start = static_cast<float>(i) * 1.3f,
               .length = 2.6f,
               .frequency = 1,
               .volume = 0.5f,
               .wave = Wave::noise,
               .attack = 1.2f,
               .release = 1.3f});
    // A 500 Hz cut-off turns the hiss into a low surf-like rumble.
    t.lowPass(500);
    t.seamLoop(0.6f);
    t.normalise(0.5f);
    return t;
}

// The saw slides up 120 Hz a second, from 180 Hz to 276 Hz at 0.8 s, with quiet noise under it. A
// short 70 Hz sine thump then sounds at 0.8 s, as the creak ends.
Track doorOpen()
{
    Track t(1.0f);
    t.add({.start = 0,
           .length = 0.8f,
           .frequency = 180,
           .volume = 0.4f,
           .wave = Wave::saw,
           .attack = 0.05f,
           .release = 0.3f,
           .slide = 120});
    t.add({.start = 0,
           .length = 0.8f,
           .frequency = 1,
           .volume = 0.15f,
           .wave = Wave::noise,
           .attack = 0.05f,
           .release = 0.3f});
    t.add({.start = 0.8f,
           .length = 0.2f,
           .frequency = 70,
           .volume = 0.6f,
           .wave = Wave::sine,
           .attack = 0.005f,
           .release = 0.15f});
    t.lowPass(1800);
    t.normalise(0.8f);
    return t;
}

Track doorLocked()
{
    Track t(0.5f);
    for (int i = 0; i < 3; ++i)
        t.add({.start = static_cast<float>(i) * 0.12f,
               .length = 0.08f,
               .frequency = 1,
               .volume = 0.6f,
               .wave = Wave::noise,
               .attack = 0.002f,
               .release = 0.05f});
    t.lowPass(2500);
    t.normalise(0.8f);
    return t;
}

// Both notes use Note's default sine wave and 0.01 s attack. The higher tone starts at 0.12 s,
// while the first is still sounding, and ends at 0.57 s, just inside the track.
Track pickup()
{
    Track t(0.6f);
    t.add({.start = 0, .length = 0.3f, .frequency = noteFrequency("E5"), .volume = 0.5f, .release = 0.2f});
    t.add({.start = 0.12f,
           .length = 0.45f,
           .frequency = noteFrequency("B5"),
           .volume = 0.5f,
           .release = 0.35f});
    t.normalise(0.7f);
    return t;
}

// Twelve blips 0.1 s apart cycle through 300, 390 and 480 Hz. Each rises 600 Hz a second, so about
// 72 Hz over its 0.12 s, over a quiet bed of noise.
Track pour()
{
    Track t(1.4f);
    for (int i = 0; i < 12; ++i)
        t.add({.start = static_cast<float>(i) * 0.1f,
               .length = 0.12f,
               .frequency = 300.0f + static_cast<float>(i % 3) * 90,
               .volume = 0.3f,
               .wave = Wave::sine,
               .attack = 0.01f,
               .release = 0.08f,
               .slide = 600});
    t.add({.start = 0,
           .length = 1.3f,
           .frequency = 1,
           .volume = 0.12f,
           .wave = Wave::noise,
           .attack = 0.1f,
           .release = 0.3f});
    t.lowPass(1500);
    t.normalise(0.7f);
    return t;
}

// A short, loud noise strike is followed by a slow swell of noise.
Track ignite()
{
    Track t(1.2f);
    t.add({.start = 0,
           .length = 0.06f,
           .frequency = 1,
           .volume = 0.9f,
           .wave = Wave::noise,
           .attack = 0.001f,
           .release = 0.04f});
    t.add({.start = 0.05f,
           .length = 1.1f,
           .frequency = 1,
           .volume = 0.5f,
           .wave = Wave::noise,
           .attack = 0.3f,
           .release = 0.6f});
    // Filtering starts at 0.05 s, so the strike keeps its bright high end and only the swell is
    // muffled.
    t.lowPass(900, 0.05f);
    t.normalise(0.8f);
    return t;
}

// Two saws at 98 and 147 Hz, a ratio of 1.5, sound together; the 600 Hz low-pass takes the buzz
// out of them.
Track foghorn()
{
    Track t(3.0f);
    t.add({.start = 0,
           .length = 2.8f,
           .frequency = 98,
           .volume = 0.5f,
           .wave = Wave::saw,
           .attack = 0.3f,
           .release = 0.8f});
    t.add({.start = 0,
           .length = 2.8f,
           .frequency = 147,
           .volume = 0.3f,
           .wave = Wave::saw,
           .attack = 0.3f,
           .release = 0.8f});
    t.lowPass(600);
    t.normalise(0.8f);
    return t;
}

// The sine slides down 200 Hz a second, so step(120) falls to 90 Hz by 0.15 s. A 50 ms noise tick
// is added at the start.
Track step(float pitch)
{
    Track t(0.18f);
    t.add({.start = 0,
           .length = 0.15f,
           .frequency = pitch,
           .volume = 0.6f,
           .wave = Wave::sine,
           .attack = 0.002f,
           .release = 0.1f,
           .slide = -200});
    t.add({.start = 0,
           .length = 0.05f,
           .frequency = 1,
           .volume = 0.2f,
           .wave = Wave::noise,
           .attack = 0.001f,
           .release = 0.04f});
    t.lowPass(1200);
    t.normalise(0.5f);
    return t;
}

// The release is half the length, so the second half of the beep fades. For click, 0.05 s long,
// the fade starts at 0.025 s.
Track beep(float frequency, float length, Wave wave)
{
    Track t(length);
    t.add({.start = 0,
           .length = length,
           .frequency = frequency,
           .volume = 0.5f,
           .wave = wave,
           .attack = 0.005f,
           .release = length / 2});
    t.normalise(0.6f);
    return t;
}

} // namespace

// Each file name here is named by a "files" entry in bankDescription, so renaming a sound means
// changing both lists. step() and beep() are reused with different arguments for the paired and
// the plain sounds.
std::vector<SoundFile> makeSounds()
{
    std::vector<SoundFile> out;
    out.push_back({"theme.wav", theme()});
    out.push_back({"waves.wav", waves()});
    out.push_back({"door_open.wav", doorOpen()});
    out.push_back({"door_locked.wav", doorLocked()});
    out.push_back({"pickup.wav", pickup()});
    out.push_back({"pour.wav", pour()});
    out.push_back({"ignite.wav", ignite()});
    out.push_back({"foghorn.wav", foghorn()});
    out.push_back({"step1.wav", step(120)});
    out.push_back({"step2.wav", step(100)});
    out.push_back({"click.wav", beep(1200, 0.05f, Wave::square)});
    out.push_back({"error.wav", beep(160, 0.4f, Wave::square)});
    out.push_back({"warning.wav", beep(660, 0.2f, Wave::triangle)});
    return out;
}

// The waves event plays on bus:/paused/ambience at volume 0.6, and vca:/effects controls that bus
// as well as bus:/effects. The step event alternates step1 and step2 through its "sequential"
// pick. The two system events name no bus.
std::string bankDescription()
{
    return R"({
  buses: {
    "bus:/music": {},
    "bus:/paused": {},
    "bus:/paused/ambience": { volume: 0.6 },
    "bus:/effects": {},
    "bus:/voice": {}
  },
  vcas: {
    "vca:/master": { buses: ["bus:/"] },
    "vca:/music": { buses: ["bus:/music"] },
    "vca:/effects": { buses: ["bus:/effects", "bus:/paused/ambience"] },
    "vca:/voice": { buses: ["bus:/voice"] }
  },
  events: {
    "event:/music/theme": { files: ["theme.wav"], bus: "bus:/music", loop: 1 },
    "event:/ambience/waves": { files: ["waves.wav"], bus: "bus:/paused/ambience", loop: 1 },
    "event:/sfx/door_open": { files: ["door_open.wav"], bus: "bus:/effects" },
    "event:/sfx/door_locked": { files: ["door_locked.wav"], bus: "bus:/effects" },
    "event:/sfx/pickup": { files: ["pickup.wav"], bus: "bus:/effects" },
    "event:/sfx/pour": { files: ["pour.wav"], bus: "bus:/effects" },
    "event:/sfx/ignite": { files: ["ignite.wav"], bus: "bus:/effects" },
    "event:/sfx/foghorn": { files: ["foghorn.wav"], bus: "bus:/effects", "3d": 1, min: 50, max: 2000 },
    "event:/sfx/step": { files: ["step1.wav", "step2.wav"], pick: "sequential", bus: "bus:/effects", volume: 0.6 },
    "event:/ui/click": { files: ["click.wav"], bus: "bus:/effects" },
    "event:/system/error": { files: ["error.wav"] },
    "event:/system/warning": { files: ["warning.wav"] }
  }
}
)";
}

} // namespace gencontent
