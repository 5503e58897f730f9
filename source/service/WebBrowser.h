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

    // The routine that open uses; launch by default.
    static Opener& opener();

    // Hands the address to the system's browser launcher. No shell ever sees
    // the address: on Linux the launcher program is started with the address
    // as its one argument and with no descriptor of this process open beyond
    // standard input, output and error, and the call returns without waiting
    // for it; elsewhere the system's own call opens it. A launcher that cannot be
    // started is not reported.
    static void launch (const juce::URL& address);
};
