// The sample game's sounds and music, synthesised, and the description its
// sound bank is built from.
#pragma once

#include "Synth.h"

#include <string>
#include <vector>

namespace gencontent {

struct SoundFile {
    std::string name; // file name, "theme.wav"
    Track track;
};

std::vector<SoundFile> makeSounds();
// bank.json for `ggasset bank build`: buses, VCAs and one event per sound.
std::string bankDescription();

} // namespace gencontent
