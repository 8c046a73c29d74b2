// The line patterns of a dialog script, compiled once: the parser tries
// them in a fixed order and the first that matches decides. The game state
// keeps the compiled set; ZudoParser.cpp holds the patterns themselves.
#pragma once

#include "core/GGRef.h"
#include "core/GGRegEx.h"

struct ZudoGrammar {
    ZudoGrammar();

    GGRef<GGRegEx> blank;
    GGRef<GGRegEx> comment;
    GGRef<GGRegEx> blockEnd;
    GGRef<GGRegEx> blockLastLine;
    GGRef<GGRegEx> blockLine;
    GGRef<GGRegEx> say;
    GGRef<GGRegEx> sayExpression;
    GGRef<GGRegEx> choice;
    GGRef<GGRegEx> node;
    GGRef<GGRegEx> blockOpen;
    GGRef<GGRegEx> blockOpenWithCode;
    GGRef<GGRegEx> code;
    GGRef<GGRegEx> jump;
    GGRef<GGRegEx> override;
    GGRef<GGRegEx> shutUp;
    GGRef<GGRegEx> parrot;
    GGRef<GGRegEx> pause;
    GGRef<GGRegEx> limit;
    GGRef<GGRegEx> waitFor;
    GGRef<GGRegEx> ifLine;
    GGRef<GGRegEx> elseLine;
    GGRef<GGRegEx> endifLine;
};
