#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "SpecialFolders.h"
#include "TemporaryHome.h"
#include "TestHelpers.h"
#include "UpdateChecker.h"
#include "WebBrowser.h"

// The update check's company folder and day gate below the test's home.
inline juce::File updateCompanyFolder()
{
    return SpecialFolders::getRoamingAppDataFolder().getChildFile ("Orvandt Tonwerk");
}

inline juce::File updateGateFile()
{
    return updateCompanyFolder().getChildFile ("Kestrova").getChildFile ("UpdateSettings.ini");
}

// A port on the loopback interface that nothing listens on.
inline int closedLoopbackPort()
{
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    return socket.getBoundPort();
}

// For its lifetime, the update check talks only to 127.0.0.1 (a closed port
// until a test names its own server), sees a fixed date, and its prompt,
// information box and browser are recorders. Afterwards the day gate holds
// today's real date again, so that nothing later asks the maker's server.
class RecordedUpdateOutside
{
public:
    static constexpr const char* downloadSite = "https://download.orvandt.example";
    static constexpr int requestTimeLimitMs = 2000;

    RecordedUpdateOutside()
        : savedEnvironment (UpdateChecker::environment()),
          savedOpener (WebBrowser::opener())
    {
       #if ! JUCE_WINDOWS
        // A proxy from the environment must not carry loopback requests away.
        for (auto* proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy" })
            ::unsetenv (proxy);
       #endif

        auto& outside = UpdateChecker::environment();
        outside.updateServer = "http://127.0.0.1:" + juce::String (closedLoopbackPort());
        outside.downloadSite = downloadSite;
        outside.connectionTimeoutMs = 1000;
        outside.requestTimeLimitMs = requestTimeLimitMs;
        outside.localDate = [this]
        {
            std::tm date {};
            date.tm_yday = todayDay;
            date.tm_year = todayYear;
            return date;
        };
        outside.askToDownload = [this] (std::function<void (bool)> answer) { ++prompts; answer (answerOk); };
        outside.showInformation = [this] (const juce::String& message) { messages.push_back (message.toStdString()); };
        WebBrowser::opener() = [this] (const juce::URL& address) { opened.push_back (address.toString (true).toStdString()); };

        removeAll (updateCompanyFolder());
    }

    ~RecordedUpdateOutside()
    {
        UpdateChecker::environment() = savedEnvironment;
        WebBrowser::opener() = savedOpener;

        removeAll (updateCompanyFolder());
        markUpdateCheckedToday (updateCompanyFolder().getParentDirectory().getFullPathName().toStdString());
    }

    void useServer (const juce::String& address)
    {
        UpdateChecker::environment().updateServer = address;
    }

    int todayDay = 33;
    int todayYear = 125;
    bool answerOk = true;
    int prompts = 0;
    std::vector<std::string> opened;
    std::vector<std::string> messages;

private:
    UpdateChecker::Environment savedEnvironment;
    WebBrowser::Opener savedOpener;

    JUCE_DECLARE_NON_COPYABLE (RecordedUpdateOutside)
};
