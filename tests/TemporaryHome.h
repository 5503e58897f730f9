#pragma once

#include <cstdlib>
#include <string>

// The effect writes below the user's application-data and Documents folders.
// Test programs run in a home folder of their own so that the real user's
// files are never touched. Call before the framework starts.
inline void useTemporaryHome (const char* prefix)
{
    std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
}
