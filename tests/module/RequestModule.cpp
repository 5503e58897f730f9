// A module of the tests' own, loaded and unloaded as a host loads a plug-in:
// it links the shared code and makes one time-limited request through it.

#include "TimeLimitedWebRequest.h"

#if defined (_WIN32)
 #define KESTROVA_MODULE_EXPORT extern "C" __declspec (dllexport)
#else
 #define KESTROVA_MODULE_EXPORT extern "C" __attribute__ ((visibility ("default")))
#endif

// The reply's status when it arrived whole within the limit, else -1.
KESTROVA_MODULE_EXPORT int kestrovaRequestWithin (const char* address, int timeLimitMs)
{
    const auto reply = TimeLimitedWebRequest::get (juce::URL (juce::String::fromUTF8 (address)),
                                                   timeLimitMs, timeLimitMs, 4096);
    return reply.complete ? reply.statusCode : -1;
}
