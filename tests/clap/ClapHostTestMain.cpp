/*
 * Runs every test in a temporary home, with X11 prepared as a host would, under JUCE's GUI
 * initialiser.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TemporaryHome.h"
#include "X11HostSetup.h"

int main (int argc, char** argv)
{
    useTemporaryHome ("kestrova-clap-home");
    prepareX11AsAHostDoes();
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
