#pragma once

// The test program's own getaddrinfo (Linux): the name below is held, as by a
// name server that does not answer, for up to 20 seconds or until released;
// every other name goes to the C library. It stands in front of every look-up
// of the process: the update request's own, libcurl's resolver thread and
// those of a module the test loads. The hang starts at the look-up named by
// hangFrom (1: the first one of the name after arm(), 2: the second; those
// before it resolve as 127.0.0.1).
namespace HangingNameLookUp
{
    constexpr const char* host = "hangs.kestrova.invalid";

    void arm (int hangFrom);

    // Ends every held look-up (it fails) and every later one at once.
    void release();

    // Look-ups of the name begun since arm(), and those still held.
    int numStarted();
    int numHeld();

    // Waits at most the given time for no look-up of the name to be held.
    bool waitUntilNoneHeld (int timeoutMs);
}
