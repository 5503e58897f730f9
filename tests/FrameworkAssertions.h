#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>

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
        const auto* file = toleratedFile().load();

        if (file != nullptr && message.startsWith ("JUCE Assertion failure in " + juce::String (file) + ":"))
        {
            std::cerr << "(tolerated) " << message.fromFirstOccurrenceOf ("failure in ", false, false) << std::endl;
            return;
        }

        std::cerr << message << std::endl;

        if (message.contains ("JUCE Assertion failure") || message.contains ("Leaked objects detected"))
            ADD_FAILURE() << message;
    }

    // While one exists, assertions raised in the named framework source file
    // pass: for the framework's own checks of damaged documents it has read.
    struct Tolerate
    {
        explicit Tolerate (const char* fileName) { toleratedFile() = fileName; }
        ~Tolerate() { toleratedFile() = nullptr; }
    };

private:
    static std::atomic<const char*>& toleratedFile()
    {
        static std::atomic<const char*> file { nullptr };
        return file;
    }
};
