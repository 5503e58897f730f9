#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

// Carries label refreshes from a thread that must not allocate (a host's audio
// thread automating a parameter) to the message thread. The calling thread
// only sets bits in an atomic mask and wakes the message thread, which then
// hands the collected bits to the refresh function.
class DeferredLabelUpdates : private juce::AsyncUpdater
{
public:
    using RefreshFunction = std::function<void (std::uint32_t labelBits)>;

    explicit DeferredLabelUpdates (RefreshFunction refreshToCall);
    ~DeferredLabelUpdates() override;

    // Any thread; allocates nothing.
    void post (std::uint32_t labelBits) noexcept;

private:
    void handleAsyncUpdate() override;

    RefreshFunction refresh;
    std::atomic<std::uint32_t> pendingBits { 0 };

    JUCE_DECLARE_NON_COPYABLE (DeferredLabelUpdates)
};
