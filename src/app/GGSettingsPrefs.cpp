// Reading the preferences that are looked up where they are used: the
// screen-size names, the content source, the window placement, graphics,
// script, sound and first-boot keys.
#include "app/GGSettingsPrefs.h"

#include "core/GGArray.h"
#include "core/GGBuildSettings.h"
#include "core/GGDictionary.h"
#include "core/GGEnvelope.h"
#include "core/GGUserPrefs.h"
#include "script/MossyOptimizer.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Maps a value of "emulateScreen" to the logical screen size drawn for it.
struct ScreenName {
    std::string_view name;
    GGPoint size;
};

// Several names share a size; the first entry whose name matches wins.
constexpr ScreenName kScreenNames[] = {
    {"16:9", {1280, 720}},        {"3:4", {1280, 960}},        {"iPad", {1280, 960}},
    {"iPhone6/7/8", {1280, 720}}, {"iPhoneX/11", {2010, 720}},
};
constexpr GGPoint kDefaultScreenSize{1280, 720};

// Window positions are stored as points; this one stands for "let the
// platform centre the window".
constexpr GGPoint kUnsetWindowPosition{-1234567, -1234567};

// The archive base name used only when "packFiles" is absent.
constexpr std::string_view kDefaultPackFiles = "Velmora";

// Indexed by the value of GGVolumeCategory, so the order must stay Master, Music, Effects, Voice.
constexpr GGPreference<float> kVolumes[] = {
    {"volume_master", 1.0f},
    {"volume_music", 0.5f},
    {"volume_effects", 1.0f},
    {"volume_voice", 1.0f},
};

// Casts to unsigned char because tolower on a negative char is undefined. Views of different
// lengths never compare equal.
bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const GGPreference<float>& volumeKey(GGVolumeCategory category)
{
    return kVolumes[static_cast<size_t>(category)];
}

} // namespace

bool readPreference(const GGPreference<bool>& preference)
{
    return userPrefs()->getBool(preference.key, preference.fallback);
}

int32_t readPreference(const GGPreference<int32_t>& preference)
{
    return userPrefs()->getInt(preference.key, preference.fallback);
}

float readPreference(const GGPreference<float>& preference)
{
    return userPrefs()->getFloat(preference.key, preference.fallback);
}

void recordBootTime(int32_t seconds)
{
    userPrefs()->setInt("booted", seconds);
    // Writes the file only when the stored value differs.
    userPrefs()->save(GGPrefsSave::IfChanged);
}

GGPoint emulatedScreenSize()
{
    const char* name = userPrefs()->getString("emulateScreen");
    if (!name)
        return kDefaultScreenSize;
    // For example, "IPHONEX/11" matches "iPhoneX/11" and gives 2010 x 720.
    const auto match = std::ranges::find_if(
        kScreenNames, [name](const ScreenName& entry) { return equalIgnoringCase(entry.name, name); });
    return match != std::end(kScreenNames) ? match->size : kDefaultScreenSize;
}

GGContentPreferences contentPreferences(const Settings& settings)
{
    GGUserPrefs& prefs = *userPrefs();
    GGContentPreferences content;
    content.packfileLogLevel = prefs.getInt("packfileLogLevel", 0);
    content.packFiles = GGRef<GGString>::retain(prefs.getStringObject("packFiles", nullptr));
    // A debug path is looked up only when no archive name was set and the debug level is nonzero.
    // A player's "packFiles" or a zero level keeps archives in use.
    if (!content.packFiles) {
        content.packFiles = GGRef<GGString>::retain(constantString(kDefaultPackFiles));
        if (settings.debugLevel != 0)
            content.gameDevPath = GGRef<GGString>::retain(prefs.getStringObject("gameDevPath", nullptr));
    }
    return content;
}

GGString* rendererPreference() { return userPrefs()->getStringObject("renderer", nullptr); }

std::optional<GGPoint> windowPositionPreference()
{
    // The placeholder is the fallback, so both a missing key and a stored placeholder end as
    // nothing.
    const GGPoint position = userPrefs()->getPoint("windowPosition", kUnsetWindowPosition);
    if (position == kUnsetWindowPosition)
        return std::nullopt;
    return position;
}

void storeWindowPosition(GGPoint position) { userPrefs()->setPoint("windowPosition", position); }

GGPoint windowSizePreference(GGPoint requested) { return userPrefs()->getPoint("windowSize", requested); }

GGGraphicsSettings graphicsPreferences()
{
    GGUserPrefs& prefs = *userPrefs();
    // A default-built GGGraphicsSettings supplies each fallback, so the defaults are kept in one
    // place.
    const GGGraphicsSettings defaults;
    return {
        .debugRendering = prefs.getInt("debugRendering", defaults.debugRendering),
        .softwareRendering = prefs.getBool("softwareRendering", defaults.softwareRendering),
        .vsync = prefs.getBool("vsync", defaults.vsync),
        .debugTextureMinFilter = prefs.getInt("debugTextureMinFilter", defaults.debugTextureMinFilter),
        .debugTextureMagFilter = prefs.getInt("debugTextureMagFilter", defaults.debugTextureMagFilter),
    };
}

int mossyOptimizationFlags()
{
    const char* letters = userPrefs()->getString("mossyOptimize");
    // Without the key every optimizer pass is on.
    return letters ? Mossy::optimizationFlags(letters) : Mossy::kAllOptimizations;
}

GGColor debugBackgroundColor() { return userPrefs()->getColor("debugBackgroundColor", {0, 0, 0, 1}); }

// The stored object is passed through asArray before it is returned.
GGArray* debuggerStartCommands() { return asArray(userPrefs()->getObject("debuggerStartCommands", nullptr)); }

float volumePreference(GGVolumeCategory category) { return readPreference(volumeKey(category)); }

void storeVolumePreference(GGVolumeCategory category, float volume)
{
    userPrefs()->setFloat(volumeKey(category).key, volume);
}

int privatePrefsScrambleMode()
{
    // Only an exact match with the build's developer code leaves the private preferences
    // unscrambled.
    return readPreference(kPrefDiddle) == GGBuildSettings::kDeveloperCode ? kScrambleNone : kScramblePrivate;
}

// Read from the private preferences, not the user preferences.
int32_t firstBootAt() { return privatePrefs()->getInt("firstBootAt", 0); }

void recordFirstBoot(int32_t seconds)
{
    privatePrefs()->setInt("firstBootAt", seconds);
    // Saved at once, so the first boot stays recorded even if the game stops before its next save.
    privatePrefs()->save(GGPrefsSave::IfChanged);
}
