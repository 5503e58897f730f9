/*
 * A juce::Graphics drawing into this context paints nothing but leaves a log a test can read:
 * filled paths land in filledPaths with the colour last set, images in drawnImages with their
 * transform, and rectangles, lines and glyphs only raise otherDrawings. Clipping, saving and
 * restoring state, transforms and opacity are all ignored, and every clip query reports a large
 * region that is never empty. Because of this, a paint routine never skips a shape as being
 * off-screen, and the recorded geometry is only what each call passed in.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A graphics context that draws nothing and records every filled path with the
// colour it was filled with, and every image with the transform it was drawn
// through, so that a test sees what a paint routine drew.
class RecordingGraphicsContext : public juce::LowLevelGraphicsContext
{
public:
    struct FilledPath
    {
        juce::Colour colour;
        juce::Path path;
    };

    struct DrawnImage
    {
        juce::Image image;
        juce::AffineTransform transform;
    };

    std::vector<FilledPath> filledPaths;
    std::vector<DrawnImage> drawnImages;

    bool isVectorDevice() const override { return true; }
    void setOrigin (juce::Point<int>) override {}
    void addTransform (const juce::AffineTransform&) override {}
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle (const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList (const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle (const juce::Rectangle<int>&) override {}
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects (const juce::Rectangle<int>&) override { return true; }
    // A 20000-pixel square centred on the origin, so culling against the clip bounds never drops a
    // shape that a component of test size draws.
    juce::Rectangle<int> getClipBounds() const override { return { -10000, -10000, 20000, 20000 }; }
    bool isClipEmpty() const override { return false; }
    // Without a state stack, a colour set after saveState is still the current colour after
    // restoreState.
    void saveState() override {}
    void restoreState() override {}
    void beginTransparencyLayer (float) override {}
    void endTransparencyLayer() override {}
    // Only the plain colour of the fill is kept; a gradient or image in the FillType is not
    // recorded.
    void setFill (const juce::FillType& fill) override { colour = fill.colour; }
    void setOpacity (float) override {}
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override {}
    void fillRect (const juce::Rectangle<int>&, bool) override { ++otherDrawings; }
    void fillRect (const juce::Rectangle<float>&) override { ++otherDrawings; }
    void fillRectList (const juce::RectangleList<float>&) override { ++otherDrawings; }
    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        // The path is copied before the transform is applied, so the caller's path is left
        // unchanged. Since addTransform and setOrigin are ignored, only the transform given with
        // this call is reflected in the recorded coordinates.
        auto copy = path;
        copy.applyTransform (transform);
        filledPaths.push_back ({ colour, copy });
    }
    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        drawnImages.push_back ({ image, transform });
    }
    void drawLine (const juce::Line<float>&) override { ++otherDrawings; }
    // The font is stored so that getFont hands back whatever was last set.
    void setFont (const juce::Font& newFont) override { font = newFont; }
    const juce::Font& getFont() override { return font; }
    void drawGlyph (int, const juce::AffineTransform&) override { ++otherDrawings; }

    int otherDrawings = 0;

private:
    juce::Colour colour;
    juce::Font font;
};
