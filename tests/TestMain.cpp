#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TemporaryHome.h"
#include "UpdateChecker.h"
#include "X11HostSetup.h"

int main (int argc, char** argv)
{
    useTemporaryHome ("kestrova-test-home");
    prepareX11AsAHostDoes();
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;

    // Nothing in the tests may reach the maker's update server: beside the
    // day gate holding today's date, point the check at a closed local port.
    UpdateChecker::environment().updateServer = "http://127.0.0.1:9";

    return RUN_ALL_TESTS();
}
