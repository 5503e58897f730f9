#include "UpdateChecker.h"

#include "GlobalData.h"
#include "MD5.h"
#include "MakerAddresses.h"
#include "Settings.h"
#include "SpecialFolders.h"
#include "TextConversions.h"
#include "TimeLimitedWebRequest.h"
#include "WebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // The platform part of the request path: a server must never offer one
    // platform's installer to another platform's user.
   #if JUCE_WINDOWS
    const char* const platformName = "Windows";
   #elif JUCE_MAC
    const char* const platformName = "Mac";
   #else
    const char* const platformName = "Linux";
   #endif

    // An answer longer than this is no answer of the update server.
    constexpr size_t maximumAnswerBytes = 64 * 1024;

    // The gate file holds two numbers and ":::"; nothing after this many
    // bytes is read.
    constexpr int maximumGateBytes = 64;

    std::tm currentLocalDate()
    {
        const std::time_t now = std::time (nullptr);

        if (const std::tm* local = std::localtime (&now))
            return *local;

        return {};
    }

    // The text from the first ':' on (the whole text without one), up to the
    // first ',' after it (to the end without one).
    std::string cutBetweenColonAndComma (const std::string& text, size_t colon)
    {
        const auto comma = text.find (',', colon);
        return text.substr (colon, comma == std::string::npos ? std::string::npos : comma - colon);
    }

    // The text after the first ','; the text itself when it has none.
    std::string afterFirstComma (const std::string& text)
    {
        const auto comma = text.find (',');
        return comma == std::string::npos ? text : text.substr (comma + 1);
    }

    juce::String authorityOf (const juce::String& address)
    {
        const int schemeEnd = address.indexOf ("://");
        if (schemeEnd < 0)
            return {};

        const auto rest = address.substring (schemeEnd + 3);
        const int end = rest.indexOfAnyOf ("/?#");
        return end < 0 ? rest : rest.substring (0, end);
    }

    std::string bytesAsText (const juce::MemoryBlock& bytes)
    {
        if (bytes.isEmpty())
            return {};

        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    // Unreserved characters, '/' and %-escapes of two hexadecimal digits:
    // nothing in such a path means anything to a shell, a browser's command
    // line or an address parser.
    bool isPlainAddressPath (const juce::String& path)
    {
        for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
                continue;

            if (c == '%' && juce::CharacterFunctions::getHexDigitValue (p[1]) >= 0
                         && juce::CharacterFunctions::getHexDigitValue (p[2]) >= 0)
            {
                p += 2;
                continue;
            }

            return false;
        }

        return true;
    }

    // The first bytes of the file, when it is a plain file. Whatever else
    // stands in its place (a pipe, a device) is not opened for reading: it
    // could keep the reader waiting for ever.
    bool readStartOfPlainFile (const juce::File& file, int maximumBytes, std::string& bytes)
    {
       #if JUCE_WINDOWS
        if (! file.existsAsFile())
            return false;

        juce::FileInputStream stream (file);
        if (! stream.openedOk())
            return false;

        std::string buffer ((size_t) maximumBytes, '\0');
        const int bytesRead = stream.read (buffer.data(), maximumBytes);
        bytes.assign (buffer.data(), (size_t) juce::jmax (0, bytesRead));
        return true;
       #else
        // Opened without waiting, then asked what it is.
        const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return false;

        struct stat info {};
        if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (descriptor);
            return false;
        }

        std::string buffer ((size_t) maximumBytes, '\0');
        size_t total = 0;

        while (total < buffer.size())
        {
            const auto bytesRead = ::read (descriptor, buffer.data() + total, buffer.size() - total);
            if (bytesRead < 0 && errno == EINTR)
                continue;
            if (bytesRead <= 0)
                break;
            total += (size_t) bytesRead;
        }

        ::close (descriptor);
        bytes.assign (buffer.data(), total);
        return true;
       #endif
    }
}

UpdateChecker::Environment& UpdateChecker::environment()
{
    static Environment current = makeDefaultEnvironment();
    return current;
}

UpdateChecker::Environment UpdateChecker::makeDefaultEnvironment()
{
    Environment defaults;
    defaults.updateServer = MakerAddresses::updateServer();
    defaults.downloadSite = MakerAddresses::downloadSite();
    defaults.connectionTimeoutMs = 10000;
    defaults.requestTimeLimitMs = 15000;
    defaults.localDate = currentLocalDate;

    defaults.askToDownload = [] (std::function<void (bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                            "Plug-in update available",
                                            "Do you want to download the latest version of the plug-in?",
                                            "OK", "Cancel", nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int result)
                                            {
                                                if (answer)
                                                    answer (result != 0);
                                            }));
    };

    defaults.showInformation = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Search for Update", message);
    };

    return defaults;
}

UpdateChecker::UpdateChecker (GlobalData* globalDataToUse, Settings* settingsToUse)
    : globalData (globalDataToUse),
      settings (settingsToUse)
{
}

void UpdateChecker::checkForUpdate()
{
    if (globalData == nullptr || settings == nullptr)
        return;

    if (isUpdateCheckDue() != 1)
        return;

    try
    {
        juce::URL downloadAddress;

        if (askServer (downloadAddress) == Answer::updateOffered)
            offerDownload (downloadAddress);
    }
    catch (...)
    {
    }
}

void UpdateChecker::searchForUpdateNow()
{
    if (globalData == nullptr || settings == nullptr)
        return;

    auto& outside = environment();

    try
    {
        juce::URL downloadAddress;

        switch (askServer (downloadAddress))
        {
            case Answer::updateOffered:
                offerDownload (downloadAddress);
                break;

            case Answer::noUpdate:
                if (outside.showInformation)
                    outside.showInformation (juce::String (settings->productName) + " "
                                             + juce::String (settings->version) + " is up to date.");
                break;

            case Answer::unreachable:
                if (outside.showInformation)
                    outside.showInformation ("The update server could not be reached.");
                break;
        }
    }
    catch (...)
    {
    }
}

int UpdateChecker::isUpdateCheckDue()
{
    const std::tm today = environment().localDate ? environment().localDate() : currentLocalDate();
    currentDay = today.tm_yday;
    currentYear = today.tm_year;

    if (readUpdateSettings() == 1)
    {
        const bool due = storedYear < currentYear || storedDay < currentDay;

        if (! due)
            return 0;
    }

    std::stringstream content;
    content << intToStdString (currentDay) << ":::" << intToStdString (currentYear);
    writeUpdateSettings (content);
    return 1;
}

int UpdateChecker::readUpdateSettings()
{
    const auto folder = getUpdateSettingsFolder();
    if (folder == juce::File())
        return 0;

    const auto file = folder.getChildFile ("UpdateSettings.ini");
    if (! file.existsAsFile())
        return 0;

    std::string text;
    if (! readStartOfPlainFile (file, maximumGateBytes, text))
        return 0;

    if (text.empty())
        return -5;

    const auto colon = text.find (':');
    if (colon == std::string::npos)
        return -10;

    // The year begins three characters after the ':'; with fewer than two
    // characters after it there is no year to read.
    if (colon + 3 > text.size())
        return -10;

    storedDay = stdStringToInt (text.substr (0, colon));
    storedYear = stdStringToInt (text.substr (colon + 3));
    return 1;
}

std::string UpdateChecker::requestPath() const
{
    const std::string installationId = globalData != nullptr ? globalData->installationId.toStdString()
                                                             : std::string();

    return "/Plugin/geraettypId/" + intToStdString (settings->deviceTypeId)
         + "/" + platformName
         + "/" + settings->version
         + "/" + md5Hex (installationId);
}

UpdateChecker::Answer UpdateChecker::askServer (juce::URL& downloadAddress) const
{
    const auto& outside = environment();
    const juce::URL request (outside.updateServer + juce::String (requestPath()));

    const auto reply = TimeLimitedWebRequest::get (request, outside.connectionTimeoutMs,
                                                   outside.requestTimeLimitMs, maximumAnswerBytes);

    // Only a whole answer with the status 200 comes from the update service:
    // an error page, a cut-off body or a portal's login page does not.
    if (! reply.complete || reply.statusCode != 200)
        return Answer::unreachable;

    const auto& body = reply.body;

    // The answer is read byte for byte; only the path it names must be text.
    const std::string text = bytesAsText (body);
    std::string path;

    if (! readUpdateAnswer (text, path))
        return Answer::noUpdate;

    if (! juce::CharPointer_UTF8::isValidString (path.data(), (int) path.size()))
        return Answer::unreachable;

    const auto address = makeSafeDownloadAddress (outside.downloadSite, juce::String::fromUTF8 (path.data(), (int) path.size()));
    if (address.isEmpty())
        return Answer::unreachable;

    downloadAddress = juce::URL (address);
    return Answer::updateOffered;
}

void UpdateChecker::offerDownload (const juce::URL& downloadAddress)
{
    const auto& outside = environment();
    if (! outside.askToDownload)
        return;

    // The box outlives this call: the panel, and with it this checker, may
    // be gone by the time the user answers. Then nothing is opened.
    outside.askToDownload ([checker = juce::WeakReference<UpdateChecker> (this), downloadAddress] (bool ok)
    {
        if (ok && checker.get() != nullptr)
            WebBrowser::open (downloadAddress);
    });
}

juce::File getUpdateSettingsFolder()
{
    const auto base = SpecialFolders::getRoamingAppDataFolder();
    if (base == juce::File())
        return {};

    const auto folder = base.getChildFile ("Orvandt Tonwerk").getChildFile ("Kestrova");
    folder.createDirectory();
    return folder;
}

int writeUpdateSettings (std::stringstream& content)
{
    const auto folder = getUpdateSettingsFolder();

    if (folder.isDirectory())
    {
        const auto file = folder.getChildFile ("UpdateSettings.ini");

        // A folder in the file's place stays as it is.
        if (! file.isDirectory())
            file.replaceWithText (juce::String (content.str()), false, false, nullptr);
    }

    return 1;
}

// The update server answers with one line of three comma-separated parts,
// for example
//
//     {"result":"ok","update":true,"path":"/downloads/kestrova-1.2.6.zip"}
//
// The first part is skipped. The second part's value, from its ':' to the next
// ',', offers an update when it holds "true". The third part, everything after
// the second ',', carries the download path after its first ':', written
// between double quotes (a value without quotes runs to the end of the part).
// An answer holding "404" anywhere offers nothing. Where a ',' is missing, the
// next part is the same text again.
bool readUpdateAnswer (const std::string& body, std::string& downloadPath)
{
    if (body.find ("404") != std::string::npos)
        return false;

    const std::string remainder = afterFirstComma (body);

    const auto colon = remainder.find (':');
    if (colon == std::string::npos)
        return false;

    if (cutBetweenColonAndComma (remainder, colon).find ("true") == std::string::npos)
        return false;

    const std::string third = afterFirstComma (remainder);
    const auto pathColon = third.find (':');
    std::string value = pathColon == std::string::npos ? third : third.substr (pathColon + 1);

    const auto start = value.find_first_not_of (" \t");
    value = start == std::string::npos ? std::string() : value.substr (start);

    if (! value.empty() && value.front() == '"')
    {
        const auto closingQuote = value.find ('"', 1);
        value = value.substr (1, closingQuote == std::string::npos ? std::string::npos : closingQuote - 1);
    }

    downloadPath = value;
    return true;
}

juce::String makeSafeDownloadAddress (const juce::String& downloadSite, const juce::String& path)
{
    if (! path.startsWithChar ('/') || path.startsWith ("//") || ! isPlainAddressPath (path))
        return {};

    const auto address = downloadSite + path;
    const auto siteAuthority = authorityOf (downloadSite);

    if (siteAuthority.isEmpty()
        || ! address.startsWith (downloadSite.upToFirstOccurrenceOf ("://", true, false))
        || authorityOf (address) != siteAuthority)
        return {};

    return address;
}
