#include "ClapEditorHolder.h"

ClapEditorHolder::ClapEditorHolder (std::unique_ptr<juce::AudioProcessorEditor> editorToHold)
    : editor (std::move (editorToHold))
{
    setOpaque (true);
    addAndMakeVisible (*editor);
    followEditor();
}

ClapEditorHolder::~ClapEditorHolder()
{
    // The processor is told before its editor goes, as every wrapper does.
    removeChildComponent (editor.get());
    editor->processor.editorBeingDeleted (editor.get());
    editor.reset();
}

void ClapEditorHolder::setHostScale (float scale)
{
    if (scale <= 0.0f || scale == hostScale)
        return;

    hostScale = scale;
    const juce::ScopedValueSetter<bool> quiet (resizingForHost, true);
    editor->setScaleFactor (scale);
    followEditor();
}

juce::Rectangle<int> ClapEditorHolder::getHostSize() const
{
    return getLocalArea (editor.get(), editor->getLocalBounds()).withZeroOrigin();
}

juce::Rectangle<int> ClapEditorHolder::adjustHostSize (int width, int height) const
{
    if (! editor->isResizable())
        return getHostSize();

    auto wanted = juce::Rectangle<int> (juce::roundToInt ((float) width / hostScale),
                                        juce::roundToInt ((float) height / hostScale));

    if (auto* constrainer = editor->getConstrainer())
    {
        // A fixed ratio is met inside the size asked for, not beyond it; the
        // constrainer then applies its own limits.
        const auto ratio = constrainer->getFixedAspectRatio();

        if (ratio > 0.0 && wanted.getHeight() > 0)
        {
            if ((double) wanted.getWidth() / wanted.getHeight() > ratio)
                wanted.setWidth (juce::roundToInt (wanted.getHeight() * ratio));
            else
                wanted.setHeight (juce::roundToInt (wanted.getWidth() / ratio));
        }

        constrainer->checkBounds (wanted, editor->getLocalBounds(), { 0, 0, 1 << 16, 1 << 16 }, false, false, true, true);
    }

    // An editor without limits of its own is never offered a window of no size.
    if (wanted.isEmpty())
        return getHostSize();

    wanted = wanted.withZeroOrigin();
    return { juce::roundToInt ((float) wanted.getWidth() * hostScale), juce::roundToInt ((float) wanted.getHeight() * hostScale) };
}

void ClapEditorHolder::setHostSize (int width, int height)
{
    const auto logical = adjustHostSize (width, height);
    const juce::ScopedValueSetter<bool> quiet (resizingForHost, true);
    editor->setSize (juce::roundToInt ((float) logical.getWidth() / hostScale),
                     juce::roundToInt ((float) logical.getHeight() / hostScale));
    followEditor();
}

void ClapEditorHolder::paint (juce::Graphics& g)
{
    // Only seen for a moment while the editor follows a new size.
    g.fillAll (juce::Colours::black);
}

void ClapEditorHolder::childBoundsChanged (juce::Component* child)
{
    if (child != editor.get())
        return;

    followEditor();

    if (! resizingForHost && onEditorResized)
        onEditorResized (getWidth(), getHeight());
}

void ClapEditorHolder::followEditor()
{
    editor->setTopLeftPosition (0, 0);
    const auto size = getHostSize();
    setSize (juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()));
}
