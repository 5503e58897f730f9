#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// In a build with the framework's assertions on (and JUCE_LOG_ASSERTIONS, so
// that they reach the logger), an assertion or a leak report fails the test
// during which it happened. Install once, before the tests run. Messages from
// a loaded plug-in's own copy of the framework go to the standard error
// stream instead, where the test runner looks for them.
class FrameworkAssertions final : public juce::Logger
{
public:
    FrameworkAssertions() { juce::Logger::setCurrentLogger (this); }
    ~FrameworkAssertions() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;

        if (message.contains ("JUCE Assertion failure") || message.contains ("Leaked objects detected"))
            ADD_FAILURE() << message;
    }
};
