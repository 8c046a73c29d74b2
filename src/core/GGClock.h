// The process-wide total-time clock in seconds, advanced by the application
// with every frame's dt. Lower layers read it; only the main loop moves it.
#pragma once

float totalGameTime();
void advanceTotalGameTime(float dt);
void resetTotalGameTime();
