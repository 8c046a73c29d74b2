// Shared by the value-format fuzz targets: start-up on the quiet fuzz
// runtime, the small defines dictionary inputs are also read with, and the
// writer round trip every accepted dictionary takes.
#pragma once

#include "FuzzRuntime.h"

#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Names the seeds use; values of each kind a define can stand for.
inline GGDictionary* makeFuzzDefines()
{
    GGDictionary* defines = GGDictionary::make();
    defines->setInt("WIDTH", 320);
    defines->setFloat("HALF", 0.5f);
    defines->setObjectOwned("NAME", GGString::make("hero"));
    defines->setObjectOwned("SPOT", GGString::make("(12,34)"));
    defines->setObjectOwned("BOX", GGString::make("((0,0),(8,16))"));
    return defines;
}

// Made once by LLVMFuzzerInitialize below; each target includes this header
// exactly once, so the definition is that target's own.
inline GGDictionary* g_fuzzDefines = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    g_fuzzDefines = makeFuzzDefines();
    return 0;
}

[[noreturn]] inline void roundTripFailed(const char* what)
{
    std::fprintf(stderr, "value round trip: %s\n", what);
    std::abort();
}

// Both text forms are read back for their own sake (the text writer is lossy
// by design: a key with a space does not read back). The binary form carries
// every kind the readers make, so what its writer wrote must read back to a
// dictionary of the same size that writes the same bytes again.
inline void roundTripDictionary(GGObject* value)
{
    GGDictionary* dictionary = asDictionary(value);
    if (!dictionary)
        return;
    for (GGTextForm form : {GGTextForm::Braced, GGTextForm::Bare}) {
        if (GGString* text = textForDictionary(dictionary, 0, form))
            GGJson::parse(text, nullptr);
    }
    GGData* binary = binaryForDictionary(dictionary);
    if (!binary)
        return;
    GGDictionary* reread = asDictionary(parseData(binary, nullptr));
    if (!reread)
        roundTripFailed("the binary form of a dictionary did not read back");
    if (reread->count() != dictionary->count())
        roundTripFailed("the binary form read back with a different number of entries");
    GGData* again = binaryForDictionary(reread);
    if (!again || again->length() != binary->length() ||
        std::memcmp(again->bytes(), binary->bytes(), static_cast<size_t>(binary->length())) != 0)
        roundTripFailed("the binary form changed on a second write");
}
