#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "KnownMessageThread.h"
#include "MessageThreadGate.h"

// Carries label refreshes from a thread that must not allocate, lock or post a
// message (a host's audio thread automating a parameter) to the message
// thread. The calling thread only sets bits in an atomic mask and counts the
// change; the message thread looks at the mask on a short timer of its own and
// hands the collected bits to the refresh function.
class DeferredLabelUpdates : private juce::Timer
{
public:
    using RefreshFunction = std::function<void (std::uint32_t labelBits)>;

    // Notes the message thread in the given record whenever it looks; looks
    // no more once the gate is closed.
    DeferredLabelUpdates (RefreshFunction refreshToCall, KnownMessageThread& messageThreadToNote,
                          std::shared_ptr<MessageThreadGate> gateToUse);
    ~DeferredLabelUpdates() override;

    // Any thread; allocates, locks and posts nothing.
    void post (std::uint32_t labelBits) noexcept;

    // How many posts there have been so far. A text worked out on the message
    // thread before a later post may already be out of date when it arrives.
    std::uint32_t postCount() const noexcept { return posts.load (std::memory_order_acquire); }

    // Starts looking at the mask; message thread only. Bits posted before
    // are delivered at the first look.
    void startDelivering();

    static constexpr int deliveryIntervalMs = 30;

private:
    void timerCallback() override;

    RefreshFunction refresh;
    KnownMessageThread& messageThread;
    const std::shared_ptr<MessageThreadGate> gate;
    std::atomic<std::uint32_t> pendingBits { 0 };
    std::atomic<std::uint32_t> posts { 0 };

    JUCE_DECLARE_NON_COPYABLE (DeferredLabelUpdates)
};
