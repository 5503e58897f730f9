#pragma once

#include <juce_core/juce_core.h>

// The maker's web addresses. They are build settings (see the README); every
// part of the program that talks to the maker's servers or opens one of their
// pages takes the address from here.
class MakerAddresses
{
public:
    // The update server: scheme and host, no path.
    static juce::String updateServer();

    // The download site: scheme and host, no path, no trailing slash.
    static juce::String downloadSite();

    // The product page: the maker's web host with the path "/kestrova/".
    static juce::String productPage();

    // The maker's home page: scheme and host.
    static juce::String homePage();
};
