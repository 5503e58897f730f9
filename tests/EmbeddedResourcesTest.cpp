/*
 * Checks the pictures embedded in the resources: each decodes from its bytes with alpha at the
 * listed width and height, and each square frame of the knob strip is transparent at two opposite
 * corners and opaque at its centre.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KestrovaResources.h"

namespace
{
    // One table row: resource bytes and their length, plus the pixel size the decoded picture must
    // have.
    struct EmbeddedPicture
    {
        const char* name;
        const char* data;
        int size;
        int width;
        int height;
    };

    // The sizes the editor's drawing relies on: the strip's frame count is its
    // height over its width, the background is stretched into the 800 x 178
    // panel at twice its resolution, the logo into 200 x 36.
    const EmbeddedPicture pictures[] = {
        { "knob strip", KestrovaResources::knob_strip_png, KestrovaResources::knob_strip_pngSize, 128, 256 * 128 },
        { "background", KestrovaResources::background_png, KestrovaResources::background_pngSize, 1600, 356 },
        { "about logo", KestrovaResources::about_logo_png, KestrovaResources::about_logo_pngSize, 2000, 282 },
    };
}

TEST (EmbeddedResources, EveryPictureDecodesWithAlphaAtTheSizeTheEditorDrawsItAt)
{
    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name);
        const auto image = juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);
        // ASSERT returns from the whole test, so one picture that fails to decode skips the rows
        // after it.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

TEST (EmbeddedResources, KnobStripIsTransparentOutsideTheKnobAndDrawsEveryFrame)
{
    const auto strip = juce::ImageFileFormat::loadFrom (KestrovaResources::knob_strip_png,
                                                        (size_t) KestrovaResources::knob_strip_pngSize);
    ASSERT_TRUE (strip.isValid());
    // Frames are square, so the frame count is height over width: 32768 / 128 gives 256.
    for (int frame = 0; frame < strip.getHeight() / strip.getWidth(); ++frame)
    {
        const int top = frame * strip.getWidth();
        // Indexes 0 and 127 are a frame's first and last pixels and 64 its centre, which only
        // holds for a 128-wide strip.
        EXPECT_EQ (strip.getPixelAt (0, top).getAlpha(), 0) << "frame " << frame;
        EXPECT_EQ (strip.getPixelAt (127, top + 127).getAlpha(), 0) << "frame " << frame;
        EXPECT_EQ (strip.getPixelAt (64, top + 64).getAlpha(), 255) << "frame " << frame;
    }
}
