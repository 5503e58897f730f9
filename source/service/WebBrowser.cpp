#include "WebBrowser.h"

#if JUCE_LINUX || JUCE_BSD
 #include <algorithm>
 #include <cerrno>
 #include <cstdlib>
 #include <string>
 #include <vector>

 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;

namespace
{
    // Tried in this order; the first that can be started gets the address.
    const char* const launcherPrograms[] = { "xdg-open", "/etc/alternatives/x-www-browser", "firefox", "mozilla",
                                             "google-chrome", "chromium-browser", "opera", "konqueror" };

    bool isExecutableFile (const std::string& path)
    {
        struct stat info {};
        return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.c_str(), X_OK) == 0;
    }

    // The full paths of the launcher programs that exist, found along PATH
    // as the shell would find them.
    std::vector<std::string> findLauncherPrograms()
    {
        const char* pathVariable = std::getenv ("PATH");
        const std::string searchPath = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
        std::vector<std::string> found;

        for (const std::string name : launcherPrograms)
        {
            if (name.find ('/') != std::string::npos)
            {
                if (isExecutableFile (name))
                    found.push_back (name);

                continue;
            }

            for (size_t start = 0; start <= searchPath.size();)
            {
                auto end = searchPath.find (':', start);
                if (end == std::string::npos)
                    end = searchPath.size();

                const auto folder = searchPath.substr (start, end - start);
                const auto candidate = (folder.empty() ? std::string (".") : folder) + "/" + name;

                if (isExecutableFile (candidate))
                {
                    found.push_back (candidate);
                    break;
                }

                start = end + 1;
            }
        }

        return found;
    }

    // One past the highest descriptor number this process can hold.
    int descriptorLimit()
    {
        const auto limit = ::sysconf (_SC_OPEN_MAX);
        return limit > 0 ? (int) std::min<long> (limit, 1 << 20) : 1 << 16;
    }

    // Closes every descriptor above standard error, so that the browser holds
    // none of the host's files, sockets or pipes open. Called between fork and
    // exec: only calls that are safe in a signal handler.
    void closeDescriptorsAboveStandardError (int limit)
    {
       #if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        if (::close_range (3, ~0U, 0) == 0)
            return;
       #endif

        for (int descriptor = 3; descriptor < limit; ++descriptor)
            ::close (descriptor);
    }

    void startLauncher (const std::string& address)
    {
        const auto programs = findLauncherPrograms();
        if (programs.empty())
            return;

        // Everything the children use is made before the fork: between fork
        // and exec a child of a program with several threads may only make
        // calls that are safe in a signal handler.
        std::vector<const char*> paths;
        for (const auto& program : programs)
            paths.push_back (program.c_str());

        const char* arguments[] = { nullptr, address.c_str(), nullptr };
        const int openDescriptorLimit = descriptorLimit();

        const pid_t child = ::fork();

        if (child == 0)
        {
            // The launcher runs in a grandchild that init adopts once this
            // child has ended, so the host is left with no child to reap.
            if (::fork() == 0)
            {
                ::setsid();
                closeDescriptorsAboveStandardError (openDescriptorLimit);

                for (const auto* path : paths)
                {
                    arguments[0] = path;
                    ::execve (path, const_cast<char* const*> (arguments), environ);
                }

                ::_exit (127);
            }

            ::_exit (0);
        }

        if (child > 0)
            while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR) {}
    }
}
#endif

void WebBrowser::open (const juce::URL& address)
{
    if (auto& openAddress = opener())
        openAddress (address);
}

WebBrowser::Opener& WebBrowser::opener()
{
    static Opener current = launch;
    return current;
}

void WebBrowser::launch (const juce::URL& address)
{
   #if JUCE_LINUX || JUCE_BSD
    startLauncher (address.toString (true).toStdString());
   #else
    address.launchInDefaultBrowser();
   #endif
}
