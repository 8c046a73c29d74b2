// The rooms-and-camera family: defining and entering rooms, the camera and
// its zoom, screen and room points, triggers, hit tests, layers, walkboxes
// and lights. Every native works through the scene and the current room.
#pragma once

namespace Mossy {
class MossyVM;
}

void registerRoomNatives(Mossy::MossyVM& vm);
