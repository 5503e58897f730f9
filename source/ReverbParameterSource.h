#pragma once

// Where the reverb engine reads the current parameter values. The engine reads
// them at fixed points of its work (the mix twice per 16-frame block, the
// pre-delay once per block, the room parameters at a recompute), so a value
// that changes on another thread takes effect at the next read.
class ReverbParameterSource
{
public:
    virtual ~ReverbParameterSource() = default;

    virtual float getPreDelay() const noexcept = 0; // milliseconds
    virtual float getSize() const noexcept = 0;
    virtual float getDensity() const noexcept = 0;
    virtual float getDecay() const noexcept = 0;
    virtual float getMix() const noexcept = 0;      // share of the wet signal
};
