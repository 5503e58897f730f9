#include <gtest/gtest.h>

#include "GlobalData.h"
#include "LoopbackHttpServer.h"
#include "MD5.h"
#include "Settings.h"
#include "RecordedUpdateOutside.h"
#include "UpdateChecker.h"

#include <chrono>

namespace
{
    void writeGate (const std::string& content)
    {
        updateGateFile().getParentDirectory().createDirectory();
        updateGateFile().deleteFile();
        updateGateFile().create();
        updateGateFile().appendData (content.data(), content.size());
    }

    std::string gateBytes()
    {
        juce::MemoryBlock bytes;
        updateGateFile().loadFileAsData (bytes);
        return bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    const char* const platformName =
       #if JUCE_WINDOWS
        "Windows";
       #else
        "Linux";
       #endif

    const std::string offeredUpdate = R"({"result":"ok","update":true,"path":"/downloads/kestrova-1.2.6.zip"})";
    const std::string downloadSite = RecordedUpdateOutside::downloadSite;
}

// Every check here talks to a server of the test's own on 127.0.0.1, or to a
// closed loopback port; the prompt, the information box and the browser are
// replaced by recorders.
class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globalData.installationId = "machine-4711";
    }

    void checkAgainst (const juce::String& server)
    {
        outside.useServer (server);
        removeAll (updateGateFile());
        UpdateChecker checker (&globalData, &settings);
        checker.checkForUpdate();
    }

    RecordedUpdateOutside outside;
    Settings settings;
    GlobalData globalData { &settings };

    int& todayDay = outside.todayDay;
    int& todayYear = outside.todayYear;
    bool& answerOk = outside.answerOk;
    int& prompts = outside.prompts;
    std::vector<std::string>& opened = outside.opened;
    std::vector<std::string>& messages = outside.messages;
};

TEST_F (UpdateCheck, DayGateDecidesFromTheStoredDateAndRewritesTheFileOnlyWhenDue)
{
    struct Case
    {
        const char* name;
        const char* stored;   // nullptr: no file
        int day, year;
        int expectedRead, expectedDue;
        const char* expectedAfter;
    };

    const Case cases[] = {
        { "no file",                          nullptr,     33, 125,   0, 1, "33:::125" },
        { "same day",                         "33:::125",  33, 125,   1, 0, "33:::125" },
        { "next day",                         "33:::125",  34, 125,   1, 1, "34:::125" },
        { "1 January after 31 December",      "364:::124",  0, 125,   1, 1, "0:::125" },
        { "later stored year, earlier day",   "20:::126",  33, 125,   1, 1, "33:::125" },
        { "later stored year, same day",      "33:::126",  33, 125,   1, 0, "33:::126" },
        { "only a number",                    "-10",       33, 125, -10, 1, "33:::125" },
        { "colon and one character",          "33:1",      33, 125, -10, 1, "33:::125" },
        { "empty file",                       "",          33, 125,  -5, 1, "33:::125" },
        { "blanks and signs as atoi reads",   " +5:::+125x", 33, 125, 1, 1, "33:::125" },
        { "damaged bytes after the date",     "34:::125\xff\xfe", 33, 125, 1, 0, "34:::125\xff\xfe" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeAll (updateGateFile());
        if (c.stored != nullptr)
            writeGate (c.stored);

        todayDay = c.day;
        todayYear = c.year;
        UpdateChecker checker (&globalData, &settings);
        EXPECT_EQ (checker.readUpdateSettings(), c.expectedRead);
        EXPECT_EQ (checker.isUpdateCheckDue(), c.expectedDue);
        EXPECT_EQ (gateBytes(), c.expectedAfter);
    }
}

TEST_F (UpdateCheck, AFolderInTheGateFilesPlaceMakesEveryCheckDueAndStays)
{
    updateGateFile().createDirectory();
    updateGateFile().getChildFile ("keep").replaceWithText ("x");

    UpdateChecker checker (&globalData, &settings);
    EXPECT_EQ (checker.readUpdateSettings(), 0);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_TRUE (updateGateFile().isDirectory());
    EXPECT_TRUE (updateGateFile().getChildFile ("keep").existsAsFile());
}

TEST_F (UpdateCheck, AGateFolderThatCannotBeCreatedMakesEveryCheckDueWithoutFailing)
{
    // A file where the company folder belongs: nothing below it can be made,
    // whatever the user's rights.
    updateCompanyFolder().replaceWithText ("in the way");

    UpdateChecker checker (&globalData, &settings);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_TRUE (updateCompanyFolder().existsAsFile());

    std::stringstream content ("1:::2");
    EXPECT_EQ (writeUpdateSettings (content), 1);
}

TEST_F (UpdateCheck, RequestCarriesPlatformVersionAndDigestOfTheInstallationIdAndRunsOncePerDay)
{
    globalData.installationId = juce::String::fromUTF8 ("G\xc3\xa9r\xc3\xa4t-4711");
    LoopbackHttpServer server (R"({"result":"ok","update":false,"path":""})");
    checkAgainst (server.address());

    const auto digest = md5Hex ("G\xc3\xa9r\xc3\xa4t-4711");
    const auto expected = std::string ("GET /Plugin/geraettypId/54/") + platformName + "/1.2.5/" + digest + " HTTP/1.1";
    ASSERT_EQ (server.requestLines(), std::vector<std::string> { expected });
    EXPECT_EQ (gateBytes(), "33:::125");

    UpdateChecker secondOpening (&globalData, &settings);
    secondOpening.checkForUpdate();
    EXPECT_EQ (server.requestLines().size(), 1u);
    EXPECT_EQ (prompts, 0);
    EXPECT_TRUE (messages.empty());
}

TEST_F (UpdateCheck, OnlyAnOfferWithASafePathOnTheDownloadSitePromptsAndOkOpensIt)
{
    struct Case
    {
        const char* name;
        std::string body;
        bool ok;
        int expectedPrompts;
        std::vector<std::string> expectedOpened;
    };

    const std::vector<std::string> none;
    const auto offerWithPath = [] (const std::string& path)
    {
        return R"({"result":"ok","update":true,"path":")" + path + R"("})";
    };

    const Case cases[] = {
        { "offer, OK",                  offeredUpdate, true,  1, { downloadSite + "/downloads/kestrova-1.2.6.zip" } },
        { "offer, Cancel",              offeredUpdate, false, 1, none },
        { "offer in quotes, more fields", R"({"result":"ok","update":"true","path":"/d/k.zip","size":12})", true, 1, { downloadSite + "/d/k.zip" } },
        { "offer, path without quotes", R"(result=ok,update:true,path:/d/k.zip)", true, 1, { downloadSite + "/d/k.zip" } },
        { "404 Not Found",              "404 Not Found", true, 0, none },
        { "404 elsewhere",              offerWithPath ("/downloads/kestrova-404.zip"), true, 0, none },
        { "empty body",                 "", true, 0, none },
        { "no colon after first comma", "result ok, no offer here", true, 0, none },
        { "no comma at all",            "update:true", true, 0, none },
        { "update false",               R"({"result":"ok","update":false,"path":"/d/k.zip"})", true, 0, none },
        { "user info host",             offerWithPath ("@evil.example/x"), true, 0, none },
        { "network path",               offerWithPath ("//evil.example/x"), true, 0, none },
        { "at sign later",              offerWithPath ("/x@evil.example"), true, 0, none },
        { "backslash",                  offerWithPath ("/\\\\evil.example/x"), true, 0, none },
        { "white space",                offerWithPath ("/a b.zip"), true, 0, none },
        { "control character",          offerWithPath ("/a\x01" "b.zip"), true, 0, none },
        { "path not UTF-8",             offerWithPath ("/a\xff\xfe" "b.zip"), true, 0, none },
        { "bytes not UTF-8 elsewhere",  "{\"result\":\"\xff\",\"update\":true,\"path\":\"/d/k.zip\"}", true, 1, { downloadSite + "/d/k.zip" } },
        { "relative path",              offerWithPath ("downloads/k.zip"), true, 0, none },
        { "other scheme",               offerWithPath ("javascript:alert(1)"), true, 0, none },
        { "empty path",                 offerWithPath (""), true, 0, none },
        { "answer over 64 KiB",         offeredUpdate + std::string (70000, ' '), true, 0, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        prompts = 0;
        opened.clear();
        answerOk = c.ok;

        LoopbackHttpServer server (c.body);
        checkAgainst (server.address());

        EXPECT_EQ (server.requestLines().size(), 1u);
        EXPECT_EQ (prompts, c.expectedPrompts);
        EXPECT_EQ (opened, c.expectedOpened);
        EXPECT_TRUE (messages.empty());
    }
}

TEST_F (UpdateCheck, AServerThatNeverAnswersOrARefusedPortEndsTheCheckQuietlyAndBounded)
{
   #if JUCE_WINDOWS
    // Under Wine the Windows network code waits on a silent server far past
    // the time-out it is given; this is still to be measured on Windows.
    GTEST_SKIP() << "a silent server outlasts the time-out under Wine";
   #endif

    {
        LoopbackHttpServer silent ("", LoopbackHttpServer::Mode::neverAnswer);
        const auto start = std::chrono::steady_clock::now();
        checkAgainst (silent.address());
        const auto elapsed = std::chrono::steady_clock::now() - start;

        EXPECT_EQ (silent.requestLines().size(), 1u);
        EXPECT_LT (elapsed, std::chrono::seconds (8));
    }

    checkAgainst ("http://127.0.0.1:" + juce::String (closedLoopbackPort()));

    EXPECT_EQ (prompts, 0);
    EXPECT_TRUE (opened.empty());
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (gateBytes(), "33:::125");
}

TEST_F (UpdateCheck, SearchForUpdateAsksAtOnceLeavesTheGateAloneAndTellsTheOutcome)
{
    writeGate ("10:::125");

    {
        LoopbackHttpServer upToDate (R"({"result":"ok","update":false,"path":""})");
        outside.useServer (upToDate.address());
        UpdateChecker checker (&globalData, &settings);
        checker.searchForUpdateNow();
        EXPECT_EQ (upToDate.requestLines().size(), 1u);
    }

    {
        LoopbackHttpServer offering (offeredUpdate);
        outside.useServer (offering.address());
        UpdateChecker checker (&globalData, &settings);
        checker.searchForUpdateNow();
    }

    outside.useServer ("http://127.0.0.1:" + juce::String (closedLoopbackPort()));
    UpdateChecker (&globalData, &settings).searchForUpdateNow();

    EXPECT_EQ (messages, (std::vector<std::string> { "Kestrova 1.2.5 is up to date.",
                                                     "The update server could not be reached." }));
    EXPECT_EQ (prompts, 1);
    EXPECT_EQ (opened, std::vector<std::string> { downloadSite + "/downloads/kestrova-1.2.6.zip" });
    EXPECT_EQ (gateBytes(), "10:::125");
}

TEST_F (UpdateCheck, WithoutSharedStateRecordNothingHappens)
{
    LoopbackHttpServer server (offeredUpdate);
    outside.useServer (server.address());
    UpdateChecker checker (nullptr, &settings);
    checker.checkForUpdate();

    EXPECT_TRUE (server.requestLines().empty());
    EXPECT_FALSE (updateGateFile().exists());
}

#if ! JUCE_WINDOWS
// An HTTPS server whose certificate nobody vouches for gets no request through.
TEST_F (UpdateCheck, AServerWithASelfSignedCertificateIsNotTrusted)
{
    if (! juce::File ("/usr/bin/openssl").existsAsFile())
        GTEST_SKIP() << "the openssl program is not installed";

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("kestrova-tls", "");
    ASSERT_TRUE (folder.createDirectory());

    juce::ChildProcess makeCertificate;
    ASSERT_TRUE (makeCertificate.start (juce::StringArray { "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                                            "-days", "1", "-subj", "/CN=127.0.0.1",
                                                            "-keyout", folder.getChildFile ("key.pem").getFullPathName(),
                                                            "-out", folder.getChildFile ("cert.pem").getFullPathName() }));
    makeCertificate.waitForProcessToFinish (60000);
    ASSERT_TRUE (folder.getChildFile ("cert.pem").existsAsFile());

    // The server answers the request path with an offer, so a check that
    // trusted it would prompt.
    UpdateChecker probe (&globalData, &settings);
    const auto answerFile = folder.getChildFile (juce::String (probe.requestPath()).substring (1));
    answerFile.getParentDirectory().createDirectory();
    answerFile.replaceWithText (offeredUpdate);

    const int port = closedLoopbackPort();
    juce::ChildProcess server;
    ASSERT_TRUE (server.start (juce::StringArray { "sh", "-c",
        "cd \"$0\" && exec openssl s_server -quiet -accept \"127.0.0.1:$1\" -cert cert.pem -key key.pem -WWW",
        folder.getFullPathName(), juce::String (port) }, 0));

    bool listening = false;
    for (int attempt = 0; attempt < 100 && ! listening; ++attempt)
    {
        juce::StreamingSocket probeSocket;
        listening = probeSocket.connect ("127.0.0.1", port, 100);
        if (! listening)
            juce::Thread::sleep (50);
    }
    ASSERT_TRUE (listening);

    checkAgainst ("https://127.0.0.1:" + juce::String (port));

    server.kill();
    folder.deleteRecursively();

    EXPECT_EQ (prompts, 0);
    EXPECT_TRUE (opened.empty());
}
#endif
