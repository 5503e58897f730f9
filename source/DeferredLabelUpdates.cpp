#include "DeferredLabelUpdates.h"

DeferredLabelUpdates::DeferredLabelUpdates (RefreshFunction refreshToCall, KnownMessageThread& messageThreadToNote,
                                            std::shared_ptr<MessageThreadGate> gateToUse)
    : refresh (std::move (refreshToCall)),
      messageThread (messageThreadToNote),
      gate (std::move (gateToUse))
{
}

DeferredLabelUpdates::~DeferredLabelUpdates()
{
    stopTimer();
}

void DeferredLabelUpdates::post (std::uint32_t labelBits) noexcept
{
    // Counted before the bits are set: a text that arrives after a refresh has
    // taken these bits then always sees the count moved.
    posts.fetch_add (1, std::memory_order_acq_rel);
    pendingBits.fetch_or (labelBits, std::memory_order_acq_rel);
}

void DeferredLabelUpdates::startDelivering()
{
    if (! isTimerRunning())
        startTimer (deliveryIntervalMs);
}

void DeferredLabelUpdates::timerCallback()
{
    gate->runIfOpen ([this]
    {
        messageThread.noteIfMessageThread();

        if (const auto bits = pendingBits.exchange (0, std::memory_order_acq_rel); bits != 0)
            refresh (bits);
    });
}
