// GGRegEx: one compiled regular expression (extended syntax, newline
// sensitive) that searches a subject and hands back its capture groups. The
// console commands and the dialog-line grammar match with it.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"

#include <cstdint>
#include <memory>

class GGArray;
class GGString;

class GGRegEx final : public GGObject {
  public:
    // A fresh +1 object. A pattern that does not compile gives an object that
    // never matches and keeps the library's message as its error text;
    // nothing is logged.
    static GGRegEx* make(const char* pattern);

    ~GGRegEx() override;
    const char* className() const override { return "GGRegEx"; }

    // Searches anywhere in the subject (unless the pattern starts with "^").
    // On a match: an autoreleased array with the text of every group that took
    // part, in group order; groups that did not take part are left out, and
    // the whole match is never included, so a pattern without groups gives an
    // empty array. Null for no match, a null subject or a set error text.
    GGArray* match(const GGString* subject);

    GGString* errorText() const { return m_errorText.get(); }

  private:
    struct Compiled;

    GGRegEx();

    std::unique_ptr<Compiled> m_compiled;
    GGRef<GGString> m_errorText;
};
