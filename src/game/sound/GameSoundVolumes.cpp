// The four volume categories: the player's volume (a user preference) times
// the scripts' factor gives the category's VCA volume; music is mixed at a
// quarter of that, so the player's music slider stays in the range of the
// others.
#include "game/sound/GameSound.h"

#include <algorithm>
#include <array>

namespace {

constexpr float kMusicMix = 0.25f;

constexpr std::array<const char*, 4> kCategoryNames = {"master", "music", "effects", "voice"};

size_t indexOf(GGVolumeCategory category) { return static_cast<size_t>(category); }

} // namespace

std::optional<GGVolumeCategory> volumeCategory(std::string_view name)
{
    for (size_t i = 0; i < kCategoryNames.size(); ++i) {
        if (name == kCategoryNames[i])
            return static_cast<GGVolumeCategory>(i);
    }
    return std::nullopt;
}

const char* volumeCategoryName(GGVolumeCategory category) { return kCategoryNames[indexOf(category)]; }

float GameSound::playerVolume(GGVolumeCategory category) const { return volumePreference(category); }

void GameSound::setPlayerVolume(GGVolumeCategory category, float volume)
{
    storeVolumePreference(category, std::max(volume, 0.0f));
    applyCategory(category);
}

float GameSound::factor(GGVolumeCategory category) const { return m_factors[indexOf(category)]; }

void GameSound::setFactor(GGVolumeCategory category, float factor)
{
    m_factors[indexOf(category)] = factor;
    applyCategory(category);
}

void GameSound::resetFactors() { std::ranges::fill(m_factors, 1.0f); }

void GameSound::resetVolumes()
{
    resetFactors();
    for (size_t i = 0; i < kCategoryNames.size(); ++i) {
        const auto category = static_cast<GGVolumeCategory>(i);
        setPlayerVolume(category, playerVolume(category));
    }
}

void GameSound::applyCategory(GGVolumeCategory category)
{
    const float mix = category == GGVolumeCategory::Music ? kMusicMix : 1.0f;
    setVCAVolume(volumeCategoryName(category), playerVolume(category) * factor(category) * mix);
}
