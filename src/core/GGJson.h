// Value trees as text (the relaxed JSON dialect every data file uses) and in
// the binary form used by archive directories: readers, writers and the
// process-wide last-parse-error slot.
#pragma once

#include "core/GGObject.h"

#include <cstdint>
#include <span>

class GGData;
class GGDictionary;
class GGString;

// The text reader. Returns an autoreleased dictionary or array, or null;
// the first error is logged as a warning and kept in the last-parse-error
// slot when that is empty.
class GGJson {
  public:
    static GGObject* parse(const GGString* text, GGDictionary* defines);
};

// Binary form when the bytes start with 01 02 03 04, text otherwise; empty
// data gives null.
GGObject* parseData(const GGData* data, GGDictionary* defines);
GGObject* parseBinaryValue(std::span<const uint8_t> bytes, GGDictionary* defines);

GGString* lastParseError();
void clearLastParseError();
// Keeps the message only when the slot is empty.
void recordParseError(const char* message);

enum class GGTextForm { Braced, Bare };
enum class GGValueForm { Text, Binary };

GGString* textForDictionary(const GGDictionary* dictionary, int depth, GGTextForm form);
// Null when the tree holds an object the binary form cannot carry.
GGData* binaryForDictionary(const GGDictionary* dictionary);
// Text is the bare form at depth 0. A non-zero scramble key wraps the bytes
// in the scrambled-store envelope.
bool writeDictionaryFile(const char* path, const GGDictionary* dictionary, int scrambleKey, GGValueForm form);

// Nesting deeper than this is refused by both readers, so hostile input
// cannot exhaust the stack.
constexpr int kMaxValueNesting = 512;
