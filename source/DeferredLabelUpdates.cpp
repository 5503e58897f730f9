#include "DeferredLabelUpdates.h"

DeferredLabelUpdates::DeferredLabelUpdates (RefreshFunction refreshToCall)
    : refresh (std::move (refreshToCall))
{
}

DeferredLabelUpdates::~DeferredLabelUpdates()
{
    cancelPendingUpdate();
}

void DeferredLabelUpdates::post (std::uint32_t labelBits) noexcept
{
    pendingBits.fetch_or (labelBits, std::memory_order_acq_rel);
    triggerAsyncUpdate();
}

void DeferredLabelUpdates::handleAsyncUpdate()
{
    if (const auto bits = pendingBits.exchange (0, std::memory_order_acq_rel); bits != 0)
        refresh (bits);
}
