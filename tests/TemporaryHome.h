#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

// Writes the update check's day gate with today's local date into the home
// folder, so that opening an editor never asks the maker's update server.
inline void markUpdateCheckedToday (const std::string& home)
{
    std::string folder = home + "/.config";
    ::mkdir (folder.c_str(), 0700);
    folder += "/Orvandt Tonwerk";
    ::mkdir (folder.c_str(), 0700);
    folder += "/Kestrova";
    ::mkdir (folder.c_str(), 0700);

    const std::time_t now = std::time (nullptr);
    const std::tm* today = std::localtime (&now);

    if (FILE* gate = std::fopen ((folder + "/UpdateSettings.ini").c_str(), "wb"))
    {
        std::fprintf (gate, "%d:::%d", today->tm_yday, today->tm_year);
        std::fclose (gate);
    }
}

// The effect writes below the user's application-data and Documents folders,
// and below the system's configuration folder (the window-scale file common to
// all users, which a test running as root could otherwise write). Test programs
// run in a home folder of their own, with the system folder inside it, so that
// the real user's and the system's files are never touched, and with the
// update check done for the day. Call before the framework starts.
inline void useTemporaryHome (const char* prefix)
{
    std::string pattern = std::string ("/tmp/") + prefix + "-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::setenv ("XDG_CONFIG_DIRS", (pattern + "/system-config").c_str(), 1);
    markUpdateCheckedToday (pattern);
}
