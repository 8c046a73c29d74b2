// Loading the settings object: the retail switch, the debug switches it
// guards, and the spoken-line and click timings every build reads.
#include "app/GGSettings.h"

#include "app/GGAppState.h"
#include "core/GGUserPrefs.h"

#include <algorithm>
#include <span>
#include <variant>

namespace {

struct IntField {
    int32_t Settings::*field;
    int32_t fallback;
};
struct BoolField {
    bool Settings::*field;
    bool fallback;
};
struct FloatField {
    float Settings::*field;
    float fallback;
};
// A float preference, so that 0.5 counts as on where a boolean read would
// truncate it to off.
struct FlagFromFloat {
    bool Settings::*field;
};
// A boolean preference that says what is not allowed.
struct NegatedBool {
    bool Settings::*field;
};
struct TextField {
    GGRef<GGString> Settings::*field;
};

struct PrefRead {
    const char* key;
    std::variant<IntField, BoolField, FloatField, FlagFromFloat, NegatedBool, TextField> target;
};

// Read only outside retail builds, in this order. "retail" itself is not
// read again here: it was false to get this far.
constexpr PrefRead kDebugSwitches[] = {
    {"debug", IntField{&Settings::debugLevel, 0}},
    {"debugConsole", IntField{&Settings::consoleLevel, 0}},
    {"debugVerboseAnimation", BoolField{&Settings::verboseAnimation, false}},
    {"debugDisableWalkboxes", BoolField{&Settings::walkboxesDisabled, false}},
    {"debugEditor", TextField{&Settings::editorCommand}},
    {"systemCursor", FlagFromFloat{&Settings::systemCursor}},
    {"debugHoldSayline", BoolField{&Settings::holdSayline, false}},
    {"debugHideCursor", IntField{&Settings::hideCursor, 0}},
    {"disableController", NegatedBool{&Settings::controllersAllowed}},
    {"touchMovedSlop", IntField{&Settings::touchMovedSlop, 15}},
    {"fastWalkSpeed", FloatField{&Settings::fastWalkSpeed, 2.0f}},
    {"soundAtActor", BoolField{&Settings::soundAtActor, false}},
    {"rightClickSkipsDialog", BoolField{&Settings::rightClickSkipsDialog, false}},
    {"runNoFocus", BoolField{&Settings::runNoFocus, false}},
};

// Read in every build.
constexpr PrefRead kTimings[] = {
    {"doubleClickTime", FloatField{&Settings::doubleClickTime, 0.25f}},
    {"sayLineBaseTime", FloatField{&Settings::sayLineBaseTime, 1.5f}},
    {"sayLineCharTime", FloatField{&Settings::sayLineCharTime, 0.04f}},
    {"sayLineMinTime", FloatField{&Settings::sayLineMinTime, 0.5f}},
    {"sayLineSpeed", FloatField{&Settings::sayLineSpeed, 1.0f}},
};

constexpr float kFacingDelay = 0.1f;
constexpr float kCameraRate = 4.0f;
constexpr float kMaxFastWalkSpeed = 3.0f;

class Reader {
  public:
    Reader(Settings& settings, GGUserPrefs& prefs, const char* key)
        : m_settings(settings), m_prefs(prefs), m_key(key)
    {
    }

    void operator()(const IntField& read) const
    {
        m_settings.*read.field = m_prefs.getInt(m_key, read.fallback);
    }
    void operator()(const BoolField& read) const
    {
        m_settings.*read.field = m_prefs.getBool(m_key, read.fallback);
    }
    void operator()(const FloatField& read) const
    {
        m_settings.*read.field = m_prefs.getFloat(m_key, read.fallback);
    }
    void operator()(const FlagFromFloat& read) const
    {
        m_settings.*read.field = m_prefs.getFloat(m_key, 0) != 0;
    }
    void operator()(const NegatedBool& read) const
    {
        m_settings.*read.field = !m_prefs.getBool(m_key, false);
    }
    void operator()(const TextField& read) const
    {
        m_settings.*read.field = m_prefs.getStringObject(m_key, nullptr);
    }

  private:
    Settings& m_settings;
    GGUserPrefs& m_prefs;
    const char* m_key;
};

void readAll(Settings& settings, GGUserPrefs& prefs, std::span<const PrefRead> reads)
{
    for (const PrefRead& read : reads)
        std::visit(Reader(settings, prefs, read.key), read.target);
}

} // namespace

Settings& settings() { return g_app.settings; }

void loadSettings(Settings& settings)
{
    GGUserPrefs& prefs = *userPrefs();
    settings.retail = prefs.getBool("retail", false);
    if (!settings.retail) {
        readAll(settings, prefs, kDebugSwitches);
        // A hidden game cursor would leave no cursor at all without the
        // platform's.
        if (settings.hideCursor != 0)
            settings.systemCursor = true;
        settings.fastWalkSpeed = std::clamp(settings.fastWalkSpeed, 0.0f, kMaxFastWalkSpeed);
        // The console is a debug tool: a console level alone opens nothing.
        if (settings.debugLevel == 0)
            settings.consoleLevel = 0;
    }
    settings.facingDelay = kFacingDelay;
    settings.cameraRate = kCameraRate;
    readAll(settings, prefs, kTimings);
}
