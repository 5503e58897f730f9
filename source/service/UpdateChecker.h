#pragma once

#include <juce_core/juce_core.h>

#include <ctime>
#include <functional>
#include <sstream>

class GlobalData;
class Settings;

// The daily update check. The main panel creates one when it opens and runs
// checkForUpdate once: at most once per local calendar day (the day gate in
// "UpdateSettings.ini") it asks the maker's update server whether a newer
// version exists and, when one is offered and the user agrees, opens its
// download address in the browser. The question is asked in a box of its
// own that leaves the caller running; an answer that comes after the checker
// has gone does nothing. Message thread only.
class UpdateChecker
{
public:
    // Everything the check needs from outside the program. One set serves
    // the whole module; tests replace parts of it.
    struct Environment
    {
        juce::String updateServer;     // scheme and host, no path
        juce::String downloadSite;     // scheme and host, no path
        int connectionTimeoutMs = 10000;
        int requestTimeLimitMs = 15000;   // the whole request, connecting and reading

        std::function<std::tm()> localDate;   // today, local calendar

        // Asks whether to download; returns at once and hands the answer
        // (true for "OK") to the function later, at most once.
        std::function<void (std::function<void (bool)>)> askToDownload;

        // Shows a message; returns at once.
        std::function<void (const juce::String&)> showInformation;
    };

    static Environment& environment();
    static Environment makeDefaultEnvironment();

    // What one question to the server came to.
    enum class Answer
    {
        unreachable,      // no answer, or one that cannot be used
        noUpdate,
        updateOffered     // the download address is set
    };

    UpdateChecker (GlobalData* globalDataToUse, Settings* settingsToUse);

    // The daily check: asks the server when the day gate says so, tells the
    // user only when an update is offered.
    void checkForUpdate();

    // "Search for Update": asks the server at once, without the day gate and
    // without rewriting the gate file, and tells the user the outcome.
    void searchForUpdateNow();

    // 1 when a check is due (the gate file then holds today's date), else 0.
    int isUpdateCheckDue();

    // Reads the gate file into storedDay and storedYear. 1 read; 0 no file
    // (or a folder or anything else but a plain file in its place); -5 empty;
    // -10 no ':' or no year after it. Only the file's first bytes are read.
    int readUpdateSettings();

    // The request path: /Plugin/geraettypId/<id>/<platform>/<version>/<md5>.
    std::string requestPath() const;

    GlobalData* globalData;
    Settings* settings;
    int currentDay = 0;
    int storedDay = 0;
    int currentYear = 0;
    int storedYear = 0;

private:
    Answer askServer (juce::URL& downloadAddress) const;
    void offerDownload (const juce::URL& downloadAddress);

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateChecker)
};

// The folder of "UpdateSettings.ini", created with its parents when missing.
// An invalid file when the application-data folder is unknown.
juce::File getUpdateSettingsFolder();

// Replaces the gate file's content with the stream's text. Always returns 1;
// a failed write leaves the file as it was.
int writeUpdateSettings (std::stringstream& content);

// Reads an update server's answer. Returns true when it offers an update and
// sets downloadPath to the path it names (possibly empty).
bool readUpdateAnswer (const std::string& body, std::string& downloadPath);

// The address the browser is sent to: the download site followed by the path,
// or an empty text when the path could lead anywhere but the download site or
// holds anything but unreserved characters, '/' and %-escapes.
juce::String makeSafeDownloadAddress (const juce::String& downloadSite, const juce::String& path);
