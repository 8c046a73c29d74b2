// What the asset tool does with banks: build the pair of bank files from a
// folder of sound files and its description (docs/sound-banks.md), and list
// what a bank holds. Kept beside the format so the tool stays a thin main.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GGBankBuild {
    // Empty when the build worked.
    std::string error;
    std::vector<uint8_t> sounds;
    std::vector<uint8_t> strings;
    size_t eventCount = 0;
    size_t sampleCount = 0;
    size_t busCount = 0;
    size_t vcaCount = 0;
    size_t pathCount = 0;
};

// Reads DIRECTORY/bank.json and the files it names; every file is decoded
// once to prove it plays.
GGBankBuild buildSoundBanks(const std::string& directory);

// The listing lines of a bank; strings may be empty (no strings bank beside
// it). error is set, and nothing listed, when either bank is refused.
std::string listSoundBank(std::span<const uint8_t> bank, std::span<const uint8_t> strings,
                          std::string& error);
