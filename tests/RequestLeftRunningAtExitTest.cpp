#include <gtest/gtest.h>

#include "HangingNameLookUp.h"
#include "TimeLimitedWebRequest.h"

#if ! JUCE_WINDOWS

// A program that ends while an update request it gave up on still waits for
// a name look-up: the request's thread holds nothing that the program's end
// takes away or reports as leaked, and the end does not wait for it.

// Run only by the test below, in a program of its own.
TEST (RequestLeftRunningAtExit, DISABLED_ProgramEndsWhileTheRequestWaits)
{
    HangingNameLookUp::arm (1);
    const auto reply = TimeLimitedWebRequest::get (juce::URL ("http://" + juce::String (HangingNameLookUp::host) + ":9/"),
                                                   200, 200, 4096);
    EXPECT_FALSE (reply.complete);
    EXPECT_EQ (HangingNameLookUp::numHeld(), 1);
}

TEST (RequestLeftRunningAtExit, TheProgramEndsAtOnceCleanlyWithARequestStillWaitingForANameLookUp)
{
    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_also_run_disabled_tests",
        "--gtest_filter=RequestLeftRunningAtExit.DISABLED_ProgramEndsWhileTheRequestWaits" }));

    const bool ended = program.waitForProcessToFinish (10000);
    if (! ended)
        program.kill();

    const auto output = program.readAllProcessOutput();
    ASSERT_TRUE (ended) << "the program's end waits for the request";
    EXPECT_EQ (program.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;

    for (const char* report : { "Leaked objects detected", "JUCE Assertion failure", "runtime error:",
                                "ERROR: AddressSanitizer", "ERROR: LeakSanitizer" })
        EXPECT_FALSE (output.contains (report)) << output;
}

#endif
