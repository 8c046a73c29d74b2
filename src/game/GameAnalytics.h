// The analytics sink: scripts and the boot sequence report events to it, and
// it records and sends nothing. The switch "debugAnalytics" makes it log the
// events it is given, so a developer can see what a game would report.
#pragma once

// dimension may be null (no dimension).
void recordAnalyticsEvent(const char* event, const char* dimension);

// What the boot sequence reports with packed archives: with "debug" on the
// developer boot event with the install identifier; otherwise the boot event
// and, while no first boot is recorded, the first-boot event. The platform
// word stands in each name.
void sendBootAnalytics(bool debug, const char* installIdentifier, bool firstBoot);

// The platform word of the event names.
inline constexpr const char* kAnalyticsPlatform = "linux";
