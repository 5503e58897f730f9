#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Opens web addresses in the user's default browser. Every page the program
// opens goes through here, so that tests can watch the addresses instead.
class WebBrowser
{
public:
    using Opener = std::function<void (const juce::URL&)>;

    static void open (const juce::URL& address);

    // The routine that open uses; the framework's browser launch by default.
    static Opener& opener();
};
