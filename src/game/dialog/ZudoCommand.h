// One parsed line of a dialog script: what it does (its type), the source
// line it came from, its name and argument texts (their meaning depends on
// the type) and the bracketed conditions that guard it.
#pragma once

#include "core/GGArray.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <cstdint>

enum ZudoCommandType : int32_t {
    kZudoSay = 1,
    kZudoSayExpression = 2,
    kZudoPause = 5,
    kZudoWaitFor = 7,
    kZudoCode = 8,
    kZudoLabel = 9,
    kZudoJump = 10,
    kZudoEndChoices = 11,
    kZudoBeginChoices = 12,
    kZudoShutUp = 14,
    kZudoParrot = 15,
    kZudoLimit = 16,
    kZudoOverride = 17,
    kZudoIf = 19,
    // A choice is this plus its digit, 0-9; digit 0 is never offered.
    kZudoChoice = 99,
};

inline bool isZudoChoice(int32_t type) { return type >= kZudoChoice && type <= kZudoChoice + 9; }

class ZudoCommand final : public GGObject {
  public:
    // A fresh +1 command; name and argument may be null.
    static ZudoCommand* make(int32_t type, int32_t line, GGString* name, GGString* argument,
                             GGArray* conditions);

    const char* className() const override { return "ZudoCommand"; }

    int32_t type() const { return m_type; }
    int32_t line() const { return m_line; }
    GGString* name() const { return m_name.get(); }
    GGString* argument() const { return m_argument.get(); }
    // Strings, possibly none.
    GGArray* conditions() const { return m_conditions.get(); }

  private:
    ZudoCommand(int32_t type, int32_t line, GGString* name, GGString* argument, GGArray* conditions);

    int32_t m_type;
    int32_t m_line;
    GGRef<GGString> m_name;
    GGRef<GGString> m_argument;
    GGRef<GGArray> m_conditions;
};
