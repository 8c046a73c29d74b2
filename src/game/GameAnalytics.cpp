// The sink that keeps nothing, and the boot events.
#include "game/GameAnalytics.h"

#include "core/GGFormat.h"
#include "core/GGLog.h"
#include "core/GGUserPrefs.h"

namespace {

constexpr const char* kDevBooted = "velmora.dev.%s.booted";
constexpr const char* kBooted = "velmora.%s.booted";
constexpr const char* kFirstBoot = "velmora.%s.firstboot";

} // namespace

void recordAnalyticsEvent(const char* event, const char* dimension)
{
    // Nothing is kept either way; with debugAnalytics at 0 the call does nothing. A null event
    // logs as empty text.
    if (userPrefs()->getInt("debugAnalytics", 0) != 0)
        logTrace("analytics: %s%s%s", event ? event : "", dimension ? " " : "", dimension ? dimension : "");
}

void sendBootAnalytics(bool debug, const char* installIdentifier, bool firstBoot)
{
    // A debug boot sends only the developer event with the install identifier as its dimension,
    // and returns before the normal boot and first-boot events.
    if (debug) {
        recordAnalyticsEvent(formatText(kDevBooted, kAnalyticsPlatform).c_str(),
                             installIdentifier ? installIdentifier : "");
        return;
    }
    // With the platform word this names the event velmora.linux.booted, sent with no dimension.
    recordAnalyticsEvent(formatText(kBooted, kAnalyticsPlatform).c_str(), nullptr);
    if (firstBoot)
        recordAnalyticsEvent(formatText(kFirstBoot, kAnalyticsPlatform).c_str(), nullptr);
}
