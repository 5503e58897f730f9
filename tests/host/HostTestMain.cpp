#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TemporaryHome.h"
#include "X11ErrorHandling.h"

int main (int argc, char** argv)
{
    useTemporaryHome ("kestrova-host-home");
    handleX11ErrorsAsTheStandaloneShellDoes();
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
