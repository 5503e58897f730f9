/*
 * Supplies the four web addresses the program uses, taken from build definitions that have
 * defaults, with trailing slashes stripped so that callers can append a path after a single '/'.
 * The product page additionally gets a fixed path under its host.
 */
#include "MakerAddresses.h"

// The build passes the four addresses in; these placeholders under a domain
// reserved for documentation never resolve.
#ifndef KESTROVA_UPDATE_SERVER
 #define KESTROVA_UPDATE_SERVER "https://update.orvandt.example"
#endif
#ifndef KESTROVA_DOWNLOAD_SITE
 #define KESTROVA_DOWNLOAD_SITE "https://download.orvandt.example"
#endif
#ifndef KESTROVA_PRODUCT_PAGE_HOST
 #define KESTROVA_PRODUCT_PAGE_HOST "https://www.orvandt.example"
#endif
#ifndef KESTROVA_HOME_PAGE
 #define KESTROVA_HOME_PAGE "https://www.orvandt.example"
#endif

namespace
{
    juce::String withoutTrailingSlash (juce::String address)
    {
        // Every trailing slash is removed, so a value ending in two slashes loses both, and one
        // made only of slashes becomes empty.
        while (address.endsWithChar ('/'))
            address = address.dropLastCharacters (1);

        return address;
    }
}

juce::String MakerAddresses::updateServer()  { return withoutTrailingSlash (KESTROVA_UPDATE_SERVER); }
juce::String MakerAddresses::downloadSite()  { return withoutTrailingSlash (KESTROVA_DOWNLOAD_SITE); }
// The host's trailing slashes are removed first, so exactly one slash separates the host from the
// path.
juce::String MakerAddresses::productPage()   { return withoutTrailingSlash (KESTROVA_PRODUCT_PAGE_HOST) + "/kestrova/"; }
juce::String MakerAddresses::homePage()      { return withoutTrailingSlash (KESTROVA_HOME_PAGE); }
