// The live-object tracker: a debugging aid that records which objects are
// alive, where they were made and when. Off unless something turns it on;
// the only shared structure of the object runtime, so it takes a mutex.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class GGObject;

struct GGTrackedObject {
    const GGObject* object = nullptr;
    int tag = 0;
    std::string sourceFile;
    int line = -1;
    float time = 0;
};

void trackObject(GGObject* obj, int tag, const char* sourceFile, int line);
void untrackObject(GGObject* obj);
void setObjectTracking(bool on, bool clear);
void setObjectTrackingSuspended(bool suspended);
bool isObjectTrackingOn();
// Off, nothing recorded, not suspended: as the process starts (tests).
void resetObjectTracker();
size_t trackedObjectCount();
void forEachTrackedObject(const std::function<void(const GGTrackedObject&)>& visit);
