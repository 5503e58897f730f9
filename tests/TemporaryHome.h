#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#if defined(_WIN32)
 #include <windows.h>
 #include <shlobj.h>
#else
 #include <ftw.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// Writes the update check's day gate with today's local date below the given
// folder (the one that holds the maker's folder), so that opening an editor
// never asks the maker's update server.
inline void markUpdateCheckedToday (const std::string& configFolder)
{
    const auto makeFolder = [] (const std::string& path)
    {
       #if defined(_WIN32)
        ::CreateDirectoryA (path.c_str(), nullptr);
       #else
        ::mkdir (path.c_str(), 0700);
       #endif
    };

    makeFolder (configFolder);
    std::string folder = configFolder + "/Orvandt Tonwerk";
    makeFolder (folder);
    folder += "/Kestrova";
    makeFolder (folder);

    const std::time_t now = std::time (nullptr);
    const std::tm* today = std::localtime (&now);

    if (FILE* gate = std::fopen ((folder + "/UpdateSettings.ini").c_str(), "wb"))
    {
        std::fprintf (gate, "%d:::%d", today->tm_yday, today->tm_year);
        std::fclose (gate);
    }
}

#if ! defined(_WIN32)
// Removes a folder and everything below it, never following a link.
inline void removeFolderTree (const std::string& folder)
{
    ::nftw (folder.c_str(),
            [] (const char* path, const struct stat*, int, struct FTW*) { return ::remove (path); },
            16, FTW_DEPTH | FTW_PHYS);
}

// The home folder made for this program, removed when the program ends.
inline std::string& temporaryHomeFolder()
{
    static std::string folder;
    return folder;
}
#endif

// The effect writes below the user's application-data and Documents folders,
// and below the system's configuration folder (the window-scale file common to
// all users, which a test running as root could otherwise write). Test programs
// run in a home folder of their own, with the system folder inside it, so that
// the real user's and the system's files are never touched, and with the
// update check done for the day. Call before the framework starts.
//
// On Windows the shell answers those folders from the user's profile whatever
// the environment says, so there the programs run only under Wine, whose whole
// user profile and system folders live in the throw-away Wine prefix of the
// test run.
inline void useTemporaryHome (const char* prefix)
{
   #if defined(_WIN32)
    (void) prefix;
    const auto ntdll = ::GetModuleHandleW (L"ntdll.dll");
    if (ntdll == nullptr || ::GetProcAddress (ntdll, "wine_get_version") == nullptr)
    {
        std::fputs ("These tests write to the user's application-data and Documents folders:\n"
                    "run them under Wine with a throw-away prefix (scripts/test-windows.sh).\n", stderr);
        std::exit (2);
    }

    char roaming[MAX_PATH + 1] = {};
    if (::SHGetSpecialFolderPathA (nullptr, roaming, CSIDL_APPDATA, TRUE))
        markUpdateCheckedToday (roaming);
   #else
    const char* temporaryFolder = std::getenv ("TMPDIR");
    std::string pattern = std::string (temporaryFolder != nullptr && *temporaryFolder != 0 ? temporaryFolder : "/tmp")
                            + "/" + prefix + "-XXXXXX";
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::setenv ("XDG_CONFIG_DIRS", (pattern + "/system-config").c_str(), 1);
    markUpdateCheckedToday (pattern + "/.config");

    // Leave nothing behind in the temporary folder. Only the process that
    // made the home removes it: a child started by a test ends without it.
    temporaryHomeFolder() = pattern;
    static const pid_t owner = ::getpid();
    std::atexit ([]
    {
        if (::getpid() == owner)
            removeFolderTree (temporaryHomeFolder());
    });
   #endif
}
