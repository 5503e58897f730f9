/*
 * Tests the update checker against local HTTP servers, with recorders standing in for its prompt,
 * messages and browser. A gate file holds the last check's date as "day:::year" and is read
 * through readUpdateSettings and isUpdateCheckDue. checkForUpdate asks the server only when the
 * gate says a check is due, and then writes today's date to the gate. searchForUpdateNow always
 * asks, leaves the gate alone and reports the outcome. The recorder's today is day 33 of year 125
 * unless a case sets other values.
 */
#include <gtest/gtest.h>

#include "GlobalData.h"
#include "HangingNameLookUp.h"
#include "LoopbackHttpServer.h"
#include "MD5.h"
#include "Settings.h"
#include "RecordedUpdateOutside.h"
#include "UpdateChecker.h"

#include <atomic>
#include <chrono>
#include <thread>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // Replaces the gate file with exactly these bytes, making its folder first. Deleting before
    // create keeps old content from surviving, since appendData adds to the end of the file.
    void writeGate (const std::string& content)
    {
        updateGateFile().getParentDirectory().createDirectory();
        updateGateFile().deleteFile();
        updateGateFile().create();
        updateGateFile().appendData (content.data(), content.size());
    }

    // Returns the gate's bytes unchanged, or an empty string when the file is missing or empty, so
    // cases can compare against non-UTF-8 content.
    std::string gateBytes()
    {
        juce::MemoryBlock bytes;
        updateGateFile().loadFileAsData (bytes);
        return bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    // The platform word the request path carries, used to build the expected request line.
    const char* const platformName =
       #if JUCE_WINDOWS
        "Windows";
       #else
        "Linux";
       #endif

    long long millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    }

    // A well-formed offer: on OK its path is appended to the download site and opened.
    const std::string offeredUpdate = R"({"result":"ok","update":true,"path":"/downloads/kestrova-1.2.6.zip"})";
    const std::string downloadSite = RecordedUpdateOutside::downloadSite;
}

// Every check here talks to a server of the test's own on 127.0.0.1, or to a
// closed loopback port; the prompt, the information box and the browser are
// replaced by recorders.
class UpdateCheck : public ::testing::Test
{
protected:
    // Gives the installation an id, whose digest goes into the request path.
    void SetUp() override
    {
        globalData.installationId = "machine-4711";
    }

    // Points the recorded outside at the server and deletes the gate first, so the daily check is
    // always due and sends one request.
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

    // References into the recorder, so cases set today's date and the user's answer, and read back
    // prompts, opened addresses and messages by short names.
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

    // stored is the gate's content before the check. expectedRead is what readUpdateSettings
    // returns: 0 for no file, 1 for a readable date, -10 for text it cannot take as a date, and -5
    // for an empty file. The rows show a check is due when the stored day or year is below
    // today's. It is not due otherwise, even for a stored date after today, as in "34:::125"
    // against day 33.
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
        // Only a due check rewrites the gate, with today's date. A check that is not due leaves
        // even non-UTF-8 trailing bytes as they were.
        EXPECT_EQ (gateBytes(), c.expectedAfter);
    }
}

TEST_F (UpdateCheck, AFolderInTheGateFilesPlaceMakesEveryCheckDueAndStays)
{
    updateGateFile().createDirectory();
    updateGateFile().getChildFile ("keep").replaceWithText ("x");

    // A folder in the gate's place reads as no file. Every check is then due, and neither the
    // folder nor its contents are removed.
    UpdateChecker checker (&globalData, &settings);
    EXPECT_EQ (checker.readUpdateSettings(), 0);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_TRUE (updateGateFile().isDirectory());
    EXPECT_TRUE (updateGateFile().getChildFile ("keep").existsAsFile());
}

TEST_F (UpdateCheck, OnlyTheFirstBytesOfALargeGateFileAreRead)
{
    // The date stands after a megabyte of blanks: a reader that took in the
    // whole file would find it.
    writeGate (std::string (1024 * 1024, ' ') + "34:::125");

    UpdateChecker checker (&globalData, &settings);
    // Reading only the head of the file sees blanks alone, which gives -10 like any other text
    // that holds no date.
    EXPECT_EQ (checker.readUpdateSettings(), -10);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_TRUE (gateBytes() == "33:::125") << "the gate is written anew";
}

#if ! JUCE_WINDOWS
TEST_F (UpdateCheck, APipeInTheGateFilesPlaceNeitherBlocksTheCheckNorIsReadFrom)
{
    LoopbackHttpServer server (R"({"result":"ok","update":false,"path":""})");
    outside.useServer (server.address());
    updateGateFile().getParentDirectory().createDirectory();
    // A named pipe in the gate's place: opening it for reading blocks until some process opens it
    // for writing.
    ASSERT_EQ (::mkfifo (updateGateFile().getFullPathName().toRawUTF8(), 0600), 0);

    // A reader stuck on the pipe is freed after a while, so that a failure
    // ends instead of hanging the test program.
    std::atomic<bool> checkEnded { false };
    // The rescue waits three seconds for the check to end. Only after that does it start opening
    // the pipe for writing.
    std::thread rescue ([&]
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (3);

        while (! checkEnded && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));

        // A non-blocking open for writing succeeds only while a reader is waiting on the pipe.
        // Closing it at once frees that reader with end of file.
        while (! checkEnded)
        {
            const int writer = ::open (updateGateFile().getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });

    const auto start = std::chrono::steady_clock::now();
    UpdateChecker checker (&globalData, &settings);
    checker.checkForUpdate();
    const auto elapsedMs = millisecondsSince (start);
    checkEnded = true;
    rescue.join();

    // Under two seconds means the check never waited on the pipe, since the rescue only acts after
    // three.
    EXPECT_LT (elapsedMs, 2000);
    EXPECT_EQ (server.requestLines().size(), 1u);
    EXPECT_EQ (gateBytes(), "33:::125") << "the pipe is replaced by a plain gate file";
}
#endif

TEST_F (UpdateCheck, AGateFolderThatCannotBeCreatedMakesEveryCheckDueWithoutFailing)
{
    // A file where the company folder belongs: nothing below it can be made,
    // whatever the user's rights.
    updateCompanyFolder().replaceWithText ("in the way");

    // Both calls report due, and the file blocking the company folder stays a file.
    UpdateChecker checker (&globalData, &settings);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_EQ (checker.isUpdateCheckDue(), 1);
    EXPECT_TRUE (updateCompanyFolder().existsAsFile());

    // Writing the gate when its folder cannot be made still returns 1.
    std::stringstream content ("1:::2");
    EXPECT_EQ (writeUpdateSettings (content), 1);
}

TEST_F (UpdateCheck, RequestCarriesPlatformVersionAndDigestOfTheInstallationIdAndRunsOncePerDay)
{
    // A non-ASCII id checks that the digest is taken over the id's UTF-8 bytes.
    globalData.installationId = juce::String::fromUTF8 ("G\xc3\xa9r\xc3\xa4t-4711");
    LoopbackHttpServer server (R"({"result":"ok","update":false,"path":""})");
    checkAgainst (server.address());

    const auto digest = md5Hex ("G\xc3\xa9r\xc3\xa4t-4711");
    // The expected request holds the device type id from Settings, the platform, the version and
    // then the MD5 hex of the id, so the id travels only as its digest.
    const auto expected = std::string ("GET /Plugin/geraettypId/54/") + platformName + "/1.2.5/" + digest + " HTTP/1.1";
    ASSERT_EQ (server.requestLines(), std::vector<std::string> { expected });
    EXPECT_EQ (gateBytes(), "33:::125");

    // A second checker on the same day finds the gate just written and sends nothing, prompts
    // nothing and shows no message.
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
    // Builds a JSON-style offer around the given path, passed in unescaped.
    const auto offerWithPath = [] (const std::string& path)
    {
        return R"({"result":"ok","update":true,"path":")" + path + R"("})";
    };

    // A path without quotes runs to the end of the answer, quotes included.
    const auto offerWithBarePath = [] (const std::string& path)
    {
        return "result=ok,update:true,path:" + path;
    };

    // In these rows a prompt comes only for a path that starts with a single '/' and uses letters,
    // digits, '-', '.', '_', '~', '/' and complete %-escapes. Any "@", "//", quote, shell or URL
    // mark, white space, control byte or non-UTF-8 byte rejects the offer. A body holding "404"
    // anywhere, even inside the path, counts as no offer, as does one over 64 KiB. The answer need
    // not be JSON, but text with no comma, or no colon after the first comma, offers nothing.
    // Non-UTF-8 bytes outside the path still allow the prompt.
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
        { "unreserved and %-escapes",   offerWithPath ("/d/k-1.2_3~x%20y%2F.zip"), true, 1, { downloadSite + "/d/k-1.2_3~x%20y%2F.zip" } },
        { "command substitution",       offerWithPath ("/a$(touch${IFS}MARK)b"), true, 0, none },
        { "backtick",                   offerWithPath ("/a`touch MARK`b"), true, 0, none },
        { "double quote",               offerWithBarePath ("/a\"b"), true, 0, none },
        { "semicolon",                  offerWithPath ("/a;b"), true, 0, none },
        { "pipe",                       offerWithPath ("/a|b"), true, 0, none },
        { "less than",                  offerWithPath ("/a<b"), true, 0, none },
        { "greater than",               offerWithPath ("/a>b"), true, 0, none },
        { "single quote",               offerWithPath ("/a'b"), true, 0, none },
        { "question mark",              offerWithPath ("/a?b=c"), true, 0, none },
        { "hash",                       offerWithPath ("/a#b"), true, 0, none },
        { "ampersand",                  offerWithPath ("/a&b"), true, 0, none },
        { "space after %",              offerWithPath ("/a% 20b"), true, 0, none },
        { "bare % at the end",          offerWithPath ("/a%"), true, 0, none },
        { "% with one hex digit",       offerWithPath ("/a%4"), true, 0, none },
        { "% with a non-hex digit",     offerWithPath ("/a%4g"), true, 0, none },
        { "answer over 64 KiB",         offeredUpdate + std::string (70000, ' '), true, 0, none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The recorders are reset for each case, since the fixture's outside lasts through the
        // whole loop.
        prompts = 0;
        opened.clear();
        answerOk = c.ok;

        LoopbackHttpServer server (c.body);
        checkAgainst (server.address());

        // Each case still sends exactly one request, and a rejected offer is dropped without a
        // message.
        EXPECT_EQ (server.requestLines().size(), 1u);
        EXPECT_EQ (prompts, c.expectedPrompts);
        EXPECT_EQ (opened, c.expectedOpened);
        EXPECT_TRUE (messages.empty());
    }
}

TEST_F (UpdateCheck, AServerThatNeverAnswersOrARefusedPortEndsTheCheckQuietlyAndBounded)
{
    {
        // The server takes the request but never answers, so the check must end on the request
        // time limit, within 2.5 s of slack.
        LoopbackHttpServer silent ("", LoopbackHttpServer::Mode::neverAnswer);
        const auto start = std::chrono::steady_clock::now();
        checkAgainst (silent.address());
        const auto elapsedMs = millisecondsSince (start);

        EXPECT_EQ (silent.requestLines().size(), 1u);
        EXPECT_LT (elapsedMs, RecordedUpdateOutside::requestTimeLimitMs + 2500);
    }

    // A closed port refuses at once. Neither failure prompts or shows a message, and the gate
    // still records today because the check was due.
    checkAgainst ("http://127.0.0.1:" + juce::String (closedLoopbackPort()));

    EXPECT_EQ (prompts, 0);
    EXPECT_TRUE (opened.empty());
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (gateBytes(), "33:::125");
}

TEST_F (UpdateCheck, ARedirectToAnotherServerIsFollowedToTheOffer)
{
    LoopbackHttpServer offering (offeredUpdate);
    // This server answers with a redirect to the offering server's address, and the checker
    // follows it, asking for the same path there.
    LoopbackHttpServer redirecting (offering.address().toStdString(), LoopbackHttpServer::Mode::redirect);
    checkAgainst (redirecting.address());

    EXPECT_EQ (redirecting.requestLines().size(), 1u);
    EXPECT_EQ (offering.requestLines(), redirecting.requestLines()) << "the same path is asked for";
    EXPECT_EQ (prompts, 1);
    EXPECT_EQ (opened, std::vector<std::string> { downloadSite + "/downloads/kestrova-1.2.6.zip" });
}

#if ! JUCE_WINDOWS
// The look-up of the server's name hangs (a name server that never answers),
// first in the request's own look-up, then in the network library's, which
// its clean-up waits for.
TEST_F (UpdateCheck, ANameLookUpThatHangsEndsTheCheckWithinTheTimeLimit)
{
    // Each pass makes a different look-up hang, as the trace names. The port is closed as well, so
    // nothing could answer even if the name resolved.
    for (const int hangFrom : { 1, 2 })
    {
        SCOPED_TRACE (hangFrom == 1 ? "the first look-up hangs" : "the network library's look-up hangs");
        messages.clear();
        HangingNameLookUp::arm (hangFrom);
        outside.useServer ("http://" + juce::String (HangingNameLookUp::host) + ":" + juce::String (closedLoopbackPort()));

        const auto start = std::chrono::steady_clock::now();
        UpdateChecker (&globalData, &settings).searchForUpdateNow();
        const auto elapsedMs = millisecondsSince (start);
        // The counts are read before release, so they show the state at the moment the check
        // returned. held being 1 proves the checker ended without waiting for the stuck look-up.
        const int started = HangingNameLookUp::numStarted();
        const int held = HangingNameLookUp::numHeld();
        HangingNameLookUp::release();

        EXPECT_LT (elapsedMs, RecordedUpdateOutside::requestTimeLimitMs + 1000);
        EXPECT_GE (started, hangFrom);
        EXPECT_EQ (held, 1) << "the look-up was still held when the check ended";
        EXPECT_EQ (messages, std::vector<std::string> { "The update server could not be reached." });
        // After release, no look-up may still be held once the wait ends, so nothing stuck carries
        // into the next pass.
        EXPECT_TRUE (HangingNameLookUp::waitUntilNoneHeld (5000));
    }
}
#endif

TEST_F (UpdateCheck, AnyStatusBut200IsNoAnswerOfTheServerWhateverTheBodySays)
{
    struct Case
    {
        const char* name;
        const char* status;
        std::string body;
        const char* searchMessage;
    };

    const char* const unreachable = "The update server could not be reached.";

    // Every row but the last has a non-200 status, which counts as no answer even when the body
    // carries an offer. In the last row, 200 with "404 Not Found" as the body is an answer without
    // an update.
    const Case cases[] = {
        { "server error",              "500 Internal Server Error", "<html><body>Internal error</body></html>", unreachable },
        { "unavailable",               "503 Service Unavailable", "Service Unavailable, try again later", unreachable },
        { "not found page",            "404 Not Found", "<html><body>Not Found</body></html>", unreachable },
        { "captive portal login page", "511 Network Authentication Required",
                                       "<html><form action=\"/login\">user: <input name=\"u\"></form></html>", unreachable },
        { "error status with an offer", "503 Service Unavailable", offeredUpdate, unreachable },
        // An answer of the service that holds "404" stays an answer without an update.
        { "200 with 404 in the body",  "200 OK", "404 Not Found", "Kestrova 1.2.5 is up to date." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        prompts = 0;
        messages.clear();

        // The third argument is the status line the server sends.
        LoopbackHttpServer server (c.body, LoopbackHttpServer::Mode::answer, c.status);
        checkAgainst (server.address());
        // The daily check stays silent on failure, while the search below tells the user. Together
        // the two send two requests per case.
        EXPECT_TRUE (messages.empty()) << "the daily check says nothing";

        UpdateChecker (&globalData, &settings).searchForUpdateNow();

        EXPECT_EQ (server.requestLines().size(), 2u);
        EXPECT_EQ (prompts, 0);
        EXPECT_TRUE (opened.empty());
        EXPECT_EQ (messages, std::vector<std::string> { c.searchMessage });
    }
}

TEST_F (UpdateCheck, AServerThatTricklesItsAnswerIsCutOffAtTheRequestTimeLimit)
{
    // One byte at a time, and fast enough that the transfer never counts as stalled.
    for (const size_t bytesPerStep : { size_t (1), size_t (40) })
    {
        SCOPED_TRACE (bytesPerStep);
        prompts = 0;
        messages.clear();

        // The server sends the offer in pieces of bytesPerStep bytes.
        LoopbackHttpServer trickling (offeredUpdate, LoopbackHttpServer::Mode::trickle, "200 OK", bytesPerStep);
        outside.useServer (trickling.address());

        const auto start = std::chrono::steady_clock::now();
        UpdateChecker (&globalData, &settings).searchForUpdateNow();
        const auto elapsedMs = millisecondsSince (start);

        // The bound is the request time limit plus 1200 ms of slack.
        const auto bound = std::chrono::milliseconds (RecordedUpdateOutside::requestTimeLimitMs + 1200);
        EXPECT_EQ (trickling.requestLines().size(), 1u);
        EXPECT_LT (elapsedMs, bound.count());

       #if ! JUCE_WINDOWS
        // The request is cancelled at the limit, not merely left behind: the
        // server sees the connection closed. (Under Wine the framework's
        // cancellation does not close the connection at once.)
        const auto clientGone = trickling.clientGoneTime (start + bound);
        // The server must see the client close the connection before the bound, not merely be
        // abandoned by it.
        const bool closedInTime = clientGone < start + bound;
        EXPECT_TRUE (closedInTime) << "the connection is closed at the time limit";
       #endif
        EXPECT_EQ (prompts, 0) << "a cut-off answer offers nothing";
        EXPECT_EQ (messages, std::vector<std::string> { "The update server could not be reached." });
    }
}

TEST_F (UpdateCheck, SearchForUpdateAsksAtOnceLeavesTheGateAloneAndTellsTheOutcome)
{
    // A gate dated day 10, before the recorded today, so a daily check would be due and would
    // rewrite it. The searches below must leave it as it is.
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
        // The offer prompts once, and with the recorder's default answer it opens the download.
        checker.searchForUpdateNow();
    }

    outside.useServer ("http://127.0.0.1:" + juce::String (closedLoopbackPort()));
    UpdateChecker (&globalData, &settings).searchForUpdateNow();

    // Up to date, then the offer (a prompt but no message), then the closed port: two messages in
    // that order.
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
    // Without a GlobalData, checkForUpdate neither sends a request nor creates the gate file.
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
    // With -WWW, openssl s_server serves files below its working folder by request path. The
    // answer file therefore sits at the checker's request path without its leading '/'.
    const auto answerFile = folder.getChildFile (juce::String (probe.requestPath()).substring (1));
    answerFile.getParentDirectory().createDirectory();
    answerFile.replaceWithText (offeredUpdate);

    // A loopback port with no listener, which the server then takes.
    const int port = closedLoopbackPort();
    juce::ChildProcess server;
    // The folder and port reach the command as $0 and $1 of sh -c, so neither is spliced into the
    // command text.
    ASSERT_TRUE (server.start (juce::StringArray { "sh", "-c",
        "cd \"$0\" && exec openssl s_server -quiet -accept \"127.0.0.1:$1\" -cert cert.pem -key key.pem -WWW",
        folder.getFullPathName(), juce::String (port) }, 0));

    bool listening = false;
    // Tries up to 100 times, 50 ms apart, until the server accepts a connection.
    for (int attempt = 0; attempt < 100 && ! listening; ++attempt)
    {
        juce::StreamingSocket probeSocket;
        listening = probeSocket.connect ("127.0.0.1", port, 100);
        if (! listening)
            juce::Thread::sleep (50);
    }
    ASSERT_TRUE (listening);

    // An https address served with that certificate: a check that refuses it gets no offer, so
    // nothing prompts or opens.
    checkAgainst ("https://127.0.0.1:" + juce::String (port));

    server.kill();
    folder.deleteRecursively();

    EXPECT_EQ (prompts, 0);
    EXPECT_TRUE (opened.empty());
}
#endif
