// Result codes of the sound engine and their messages. The codes keep the
// numbering of the closed audio library the engine's sound layer was first
// written for, so its messages ("FMOD error! (%d) %s") read the same; only
// the codes this engine produces are named.
#pragma once

enum class GGSoundResult : int {
    Ok = 0,
    FileBad = 13,
    FileCouldNotSeek = 14,
    FileEndOfData = 17,
    FileNotFound = 18,
    Format = 19,
    InvalidHandle = 30,
    InvalidParam = 31,
    Memory = 38,
    NotReady = 46,
    Output = 51,
    Uninitialized = 67,
    Version = 71,
    EventAlreadyLoaded = 72,
    EventNotFound = 74,
};

inline int resultCode(GGSoundResult result) { return static_cast<int>(result); }
// The message of a code; any code outside the table gives "Unknown error.".
const char* soundResultMessage(int code);
inline const char* soundResultMessage(GGSoundResult result) { return soundResultMessage(resultCode(result)); }
