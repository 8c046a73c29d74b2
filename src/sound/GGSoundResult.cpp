// The message table of the sound engine's result codes.
#include "sound/GGSoundResult.h"

#include <array>

namespace {

// One row of the message table: a result code and the text soundResultMessage hands back for it.
struct ResultMessage {
    GGSoundResult result;
    const char* message;
};

// Rows may be in any order, since lookup scans the whole table; if a code were listed twice, the
// first row's message would win.
constexpr ResultMessage kMessages[] = {
    {GGSoundResult::Ok, "No errors."},
    {GGSoundResult::FileBad, "Error loading file."},
    {GGSoundResult::FileCouldNotSeek, "Couldn't perform seek operation. This is a limitation of the medium "
                                      "(ie netstreams) or the file format."},
    {GGSoundResult::FileEndOfData, "End of current chunk reached while trying to read data."},
    {GGSoundResult::FileNotFound, "File not found."},
    {GGSoundResult::Format, "Unsupported file or audio format."},
    {GGSoundResult::InvalidHandle, "An invalid object handle was used."},
    {GGSoundResult::InvalidParam, "An invalid parameter was passed to this function."},
    {GGSoundResult::Memory, "Not enough memory or resources."},
    {GGSoundResult::NotReady,
     "Operation could not be performed because specified sound/DSP connection is not ready."},
    {GGSoundResult::Output,
     "A call to a standard soundcard driver failed, which could possibly mean a bug in the "
     "driver or resources were missing or exhausted."},
    {GGSoundResult::Uninitialized,
     "This command failed because System::init or System::setDriver was not called."},
    {GGSoundResult::Version, "The version number of this file format is not supported."},
    {GGSoundResult::EventAlreadyLoaded, "The specified bank has already been loaded."},
    {GGSoundResult::EventNotFound, "The requested event, parameter, bus or vca could not be found."},
};

} // namespace

// Compares integer codes, so a raw code can be looked up as well as an enum value; the lookup is a
// linear scan of the fifteen rows.
const char* soundResultMessage(int code)
{
    for (const ResultMessage& row : kMessages) {
        if (resultCode(row.result) == code)
            return row.message;
    }
    // Reached for any code with no row, negative codes included.
    return "Unknown error.";
}
