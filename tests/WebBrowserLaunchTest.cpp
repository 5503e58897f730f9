#include <gtest/gtest.h>

#include "WebBrowser.h"

#if JUCE_LINUX || JUCE_BSD
 #include <chrono>
 #include <csignal>
 #include <cstdlib>
 #include <set>
 #include <string>
 #include <thread>

 #include <unistd.h>

 #if JUCE_LINUX
  #include <algorithm>
  #include <cerrno>
  #include <iterator>
  #include <cstring>

  #include <arpa/inet.h>
  #include <dirent.h>
  #include <fcntl.h>
  #include <netinet/in.h>
  #include <sys/socket.h>
 #endif

// Addresses opened through WebBrowser::open with its default opener, the way
// the update offer, the menu's "Website" entry and the about box's link open
// them, with a stand-in for xdg-open first on PATH. The stand-in records the
// arguments it receives, what its standard input, output and error refer to
// and its process number, then stays running for two seconds as a browser
// would.
class WebBrowserLaunch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("launch", "");
        ASSERT_TRUE (folder.getChildFile ("bin").createDirectory());
        ASSERT_TRUE (workingFolder().createDirectory());

        const auto launcher = folder.getChildFile ("bin").getChildFile ("xdg-open");
        launcher.replaceWithText ("#!/bin/sh\n"
                                  "cd \"$(dirname \"$0\")/..\" || exit 1\n"
                                  "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > arguments.part\n"
                                  "printf '%s\\n' \"$(readlink /proc/$$/fd/0)\" \"$(readlink /proc/$$/fd/1)\" \"$(readlink /proc/$$/fd/2)\" > standard\n"
                                  "printf '%s' \"$$\" > pid\n"
                                  "mv arguments.part arguments\n"
                                  "exec sleep 2 < /dev/null > /dev/null 2>&1\n",
                                  false, false, "\n");
        ASSERT_TRUE (launcher.setExecutePermission (true));

        savedPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
        ::setenv ("PATH", (folder.getChildFile ("bin").getFullPathName().toStdString() + ":" + savedPath).c_str(), 1);

        savedWorkingFolder = juce::File::getCurrentWorkingDirectory();
        workingFolder().setAsCurrentWorkingDirectory();
    }

    void TearDown() override
    {
        // The stand-in still lingering is ended here rather than left behind.
        if (const auto launcher = launcherProcess(); launcher > 0 && processName (launcher) == "sleep")
            ::kill (launcher, SIGTERM);

        savedWorkingFolder.setAsCurrentWorkingDirectory();
        ::setenv ("PATH", savedPath.c_str(), 1);
        folder.deleteRecursively();
    }

    juce::File workingFolder() const { return folder.getChildFile ("work"); }

    // The recorded arguments, one a line, once the stand-in has recorded them.
    juce::String waitForArguments() const
    {
        const auto record = folder.getChildFile ("arguments");

        for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        return record.loadFileAsString();
    }

    pid_t launcherProcess() const
    {
        const auto record = folder.getChildFile ("pid");
        return record.existsAsFile() ? (pid_t) record.loadFileAsString().getIntValue() : 0;
    }

    static juce::String processName (pid_t process)
    {
        return juce::File ("/proc/" + juce::String (process) + "/comm").loadFileAsString().trim();
    }

   #if JUCE_LINUX
    // The names in a folder of /proc that are numbers, in increasing order.
    static std::set<int> numberedEntries (const juce::String& path)
    {
        std::set<int> numbers;

        if (DIR* folder = ::opendir (path.toRawUTF8()))
        {
            while (const auto* entry = ::readdir (folder))
                if (const juce::String name (entry->d_name); name.containsOnly ("0123456789"))
                    numbers.insert (name.getIntValue());

            ::closedir (folder);
        }

        return numbers;
    }

    // What a process's descriptor refers to: a path, or "socket:[inode]" and the like.
    static std::string descriptorTarget (pid_t process, int descriptor)
    {
        const auto link = "/proc/" + std::to_string (process) + "/fd/" + std::to_string (descriptor);
        char target[4096];
        const auto length = ::readlink (link.c_str(), target, sizeof (target));
        return length > 0 ? std::string (target, (size_t) length) : std::string();
    }

    // What the process's descriptors from the given number up refer to.
    static std::set<std::string> descriptorTargets (pid_t process, int from)
    {
        std::set<std::string> targets;

        for (const int descriptor : numberedEntries ("/proc/" + juce::String (process) + "/fd"))
            if (descriptor >= from)
                if (auto target = descriptorTarget (process, descriptor); ! target.empty())
                    targets.insert (std::move (target));

        return targets;
    }

    // The processes whose parent is this one, finished ones not yet reaped
    // included.
    static std::set<int> childProcesses()
    {
        std::set<int> children;

        for (const int process : numberedEntries ("/proc"))
        {
            const auto stat = juce::File ("/proc/" + juce::String (process) + "/stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");

            if (fields.size() > 2 && fields[2].getIntValue() == (int) ::getpid())
                children.insert (process);
        }

        return children;
    }
   #endif

    juce::File folder;
    juce::File savedWorkingFolder;
    std::string savedPath;
};

TEST_F (WebBrowserLaunch, TheAddressReachesTheLauncherAsOneArgumentAndNoShellRunsWhatItHolds)
{
    const juce::String address ("https://download.orvandt.example/a$(touch${IFS}MARK)b");

    WebBrowser::open (juce::URL (address));

    EXPECT_EQ (waitForArguments(), address + "\n");

    // Time for anything a shell might have started.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    for (const auto& place : { workingFolder(), folder, folder.getChildFile ("bin") })
        EXPECT_FALSE (place.getChildFile ("MARK").exists()) << place.getFullPathName();
}

 #if JUCE_LINUX
TEST_F (WebBrowserLaunch, OpenReturnsWhileTheBrowserRunsAndLeavesNoChildToReap)
{
    const auto childrenBefore = childProcesses();

    const auto start = std::chrono::steady_clock::now();
    WebBrowser::open (juce::URL ("https://www.orvandt.example/kestrova/"));
    const auto taken = std::chrono::steady_clock::now() - start;
    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (taken).count(), 1000);

    EXPECT_EQ (waitForArguments(), "https://www.orvandt.example/kestrova/\n");
    EXPECT_EQ (childProcesses(), childrenBefore) << "a launcher or an ended child left to this process";
}

// A host's listening socket, its open project file and the framework's own
// descriptors stay with the host: after it closes its socket, the port can
// be bound again while the browser runs. Standard input, output and error
// are the browser's to keep.
TEST_F (WebBrowserLaunch, TheBrowserHoldsNoneOfTheHostsDescriptorsSoAClosedPortCanBeBoundAgain)
{
    const auto makeSocket = []
    {
        const int socket = ::socket (AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt (socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));
        return socket;
    };

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t addressSize = sizeof (address);

    const int listener = makeSocket();
    ASSERT_GE (listener, 0);
    ASSERT_EQ (::bind (listener, reinterpret_cast<sockaddr*> (&address), addressSize), 0);
    ASSERT_EQ (::listen (listener, 4), 0);
    ASSERT_EQ (::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &addressSize), 0);

    const auto project = folder.getChildFile ("project.kes");
    ASSERT_TRUE (project.replaceWithText ("project"));
    const int projectFile = ::open (project.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (projectFile, 0);

    const auto ourTargets = descriptorTargets (::getpid(), 3);
    ASSERT_EQ (ourTargets.count (descriptorTarget (::getpid(), listener)), 1u);
    ASSERT_EQ (ourTargets.count (project.getFullPathName().toStdString()), 1u);

    WebBrowser::open (juce::URL ("https://www.orvandt.example/kestrova/"));
    ASSERT_FALSE (waitForArguments().isEmpty());
    ::close (projectFile);

    // The stand-in's last step replaces it with the program that lingers.
    const auto launcher = launcherProcess();
    for (int i = 0; i < 500 && processName (launcher) != "sleep"; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_EQ (processName (launcher), "sleep");

    // The launcher kept this process's standard input, output and error, as
    // the stand-in saw them before it started the program that lingers.
    EXPECT_EQ (folder.getChildFile ("standard").loadFileAsString().toStdString(),
               descriptorTarget (::getpid(), 0) + "\n" + descriptorTarget (::getpid(), 1) + "\n"
                   + descriptorTarget (::getpid(), 2) + "\n");

    // What the lingering program holds of this process's descriptors: those
    // it has open itself (its loader and start-up open and close files of
    // their own for a moment after the exec) are told apart by what they
    // refer to.
    std::set<std::string> inherited;
    const auto launcherTargets = descriptorTargets (launcher, 3);
    std::set_intersection (launcherTargets.begin(), launcherTargets.end(), ourTargets.begin(), ourTargets.end(),
                           std::inserter (inherited, inherited.begin()));
    EXPECT_EQ (inherited, std::set<std::string>());

    ::close (listener);
    const int rebound = makeSocket();
    ASSERT_GE (rebound, 0);
    EXPECT_EQ (::bind (rebound, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0) << std::strerror (errno);
    ::close (rebound);
}
 #endif
#endif
