// The source preprocessor run over script and dialog texts before they are
// parsed: line comments stripped, conditional sections, macro definitions and
// their expansion (with arguments), one output line per input line. Macros
// live in one process-wide table shared by every later text.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// How a macro takes arguments; the numbers are the ones macro dumps show.
enum class GGMacroParameters : int32_t {
    None = -1,
    Listed = 1,
    // The parameter list begins with "$_": "$_" is every argument joined by ",".
    Joined = 9999,
};

class GGMacro final : public GGObject {
  public:
    // A fresh +1 macro.
    static GGMacro* make(std::string_view name, std::string_view body, GGMacroParameters parameters);

    const char* className() const override { return "GGMacro"; }
    GGString* name() const { return m_name.get(); }
    GGString* body() const { return m_body.get(); }
    GGMacroParameters parameters() const { return m_parameters; }

  private:
    GGMacro(GGRef<GGString> name, GGRef<GGString> body, GGMacroParameters parameters);

    GGRef<GGString> m_name;
    GGRef<GGString> m_body;
    GGMacroParameters m_parameters;
};

// Preprocesses a NUL-terminated text. buffer is null (a 2048-byte scratch
// buffer is taken) or a scratch buffer of size bytes, usually twice the
// text's length; it grows as the output needs. Returns the output, which
// lives in a scratch buffer (copy it at once), or null for a null text or
// after an error, which has been logged. fileName (or "file") names the text
// in error messages.
[[nodiscard]] const char* preprocess(const char* text, char* buffer, size_t size, const char* fileName);

// The macro of that name in the process-wide table, or null.
GGMacro* macroNamed(std::string_view name);
// Empties the macro table. The engine never does; tests and tools use it to
// start from a known table.
void clearMacros();
