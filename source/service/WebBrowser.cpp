#include "WebBrowser.h"

void WebBrowser::open (const juce::URL& address)
{
    if (auto& openAddress = opener())
        openAddress (address);
}

WebBrowser::Opener& WebBrowser::opener()
{
    static Opener current = [] (const juce::URL& address) { address.launchInDefaultBrowser(); };
    return current;
}
