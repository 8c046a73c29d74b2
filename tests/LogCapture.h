// Collects logged errors and warnings instead of printing them, for the life
// of a test: the hooks record the text and suppress the rest of the report,
// and the previous hooks come back when the capture ends.
#pragma once

#include "core/GGLog.h"

#include <string>
#include <vector>

class LogCapture {
  public:
    LogCapture() : m_saved(logHooks())
    {
        clear();
        GGLogHooks hooks = m_saved;
        hooks.errorRaised = recordError;
        hooks.warningRaised = recordWarning;
        setLogHooks(hooks);
    }
    ~LogCapture() { setLogHooks(m_saved); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& errors() const { return s_errors; }
    const std::vector<std::string>& warnings() const { return s_warnings; }
    void clear()
    {
        s_errors.clear();
        s_warnings.clear();
    }

  private:
    static int recordError(const char* text)
    {
        s_errors.emplace_back(text);
        return 1;
    }
    static int recordWarning(const char* text)
    {
        s_warnings.emplace_back(text);
        return 1;
    }

    GGLogHooks m_saved;
    static inline std::vector<std::string> s_errors;
    static inline std::vector<std::string> s_warnings;
};
