#include <gtest/gtest.h>

#include "WebBrowser.h"

#if JUCE_LINUX || JUCE_BSD
 #include <chrono>
 #include <cstdlib>
 #include <string>
 #include <thread>

 #include <unistd.h>

// The real launch, with a stand-in for xdg-open first on PATH that records
// the arguments it receives and its own process number.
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
                                  "printf '%s' \"$$\" > pid\n"
                                  "mv arguments.part arguments\n",
                                  false, false, "\n");
        ASSERT_TRUE (launcher.setExecutePermission (true));

        savedPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
        ::setenv ("PATH", (folder.getChildFile ("bin").getFullPathName().toStdString() + ":" + savedPath).c_str(), 1);

        savedWorkingFolder = juce::File::getCurrentWorkingDirectory();
        workingFolder().setAsCurrentWorkingDirectory();
    }

    void TearDown() override
    {
        savedWorkingFolder.setAsCurrentWorkingDirectory();
        ::setenv ("PATH", savedPath.c_str(), 1);
        folder.deleteRecursively();
    }

    juce::File workingFolder() const { return folder.getChildFile ("work"); }

    // The recorded arguments, one a line, once the stand-in has finished.
    juce::String waitForArguments() const
    {
        const auto record = folder.getChildFile ("arguments");

        for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        return record.loadFileAsString();
    }

    juce::File folder;
    juce::File savedWorkingFolder;
    std::string savedPath;
};

TEST_F (WebBrowserLaunch, TheAddressReachesTheLauncherAsOneArgumentAndNoShellRunsWhatItHolds)
{
    const juce::String address ("https://download.orvandt.example/a$(touch${IFS}MARK)b");

    WebBrowser::launch (juce::URL (address));

    EXPECT_EQ (waitForArguments(), address + "\n");

    // Time for anything a shell might have started.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    for (const auto& place : { workingFolder(), folder, folder.getChildFile ("bin") })
        EXPECT_FALSE (place.getChildFile ("MARK").exists()) << place.getFullPathName();

    // The launcher is no child of this process: none is left to reap.
    const auto launcherStatus = juce::File ("/proc/" + folder.getChildFile ("pid").loadFileAsString() + "/status");
    if (launcherStatus.existsAsFile())
        EXPECT_FALSE (launcherStatus.loadFileAsString().contains ("PPid:\t" + juce::String ((int) ::getpid()) + "\n"));
}
#endif
