#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <malloc.h>

namespace
{
    // Bytes handed out by the C run time's heap and not yet given back.
    size_t heapInUse()
    {
       #if defined(_WIN32)
        size_t used = 0;
        _HEAPINFO entry {};
        while (::_heapwalk (&entry) == _HEAPOK)
            if (entry._useflag == _USEDENTRY)
                used += entry._size;

        return used;
       #else
        const auto info = ::mallinfo2();
        return info.uordblks + info.hblkhd;
       #endif
    }

    void createAndRelease()
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        ASSERT_NE (processor, nullptr);
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }
}

// The standalone program's reset releases the processor and makes a new one in
// the same process: nothing may pile up from one instance to the next.
TEST (ProcessorLifecycle, RepeatedCreationLeavesNothingBehind)
{
   #if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps its own heap, which the C run time's counters do not see; its leak checker covers this build";
   #endif

    createAndRelease(); // first use sets up the framework's own singletons
    deliverPostedMessages();
    const auto before = heapInUse();
    ASSERT_GT (before, 0u) << "the heap measurement sees nothing";

    for (int i = 0; i < 8; ++i)
        createAndRelease();

    deliverPostedMessages();
    const auto after = heapInUse();

    EXPECT_LT (after, before + 4096) << "heap grew from " << before << " to " << after << " bytes";
}
