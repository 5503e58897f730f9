/*
 * Joins a slider to a parameter through a ParameterFollower: the follower's callback shows
 * parameter values in the slider via showValue, and the slider's listener sends the user's moves
 * back through the follower within a drag gesture. The constructor sets the slider's range, texts
 * and default, shows the current value, and only then starts listening to the slider.
 */
#include "SliderParameterBinding.h"

SliderParameterBinding::SliderParameterBinding (juce::RangedAudioParameter& parameter, juce::Slider& sliderToBind,
                                                KnownMessageThread& messageThread, juce::UndoManager* undoManager)
    : slider (sliderToBind),
      follower (parameter, messageThread, undoManager, [this] (float value) { showValue (value); })
{
    // The slider maps and snaps its values in the parameter's own single
    // precision, so that a value it shows is exactly one the parameter holds.
    const auto range = parameter.getNormalisableRange();
    juce::NormalisableRange<double> sliderRange (
        range.start, range.end,
        [range] (double, double, double proportion) { return (double) range.convertFrom0to1 ((float) proportion); },
        [range] (double, double, double value) { return (double) range.convertTo0to1 ((float) value); },
        [range] (double, double, double value) { return (double) range.snapToLegalValue ((float) value); });
    sliderRange.interval = range.interval;
    slider.setNormalisableRange (sliderRange);

    auto* target = &parameter;
    // Both texts go through the parameter's normalised value, so the slider shows and parses text
    // exactly as the parameter does.
    slider.textFromValueFunction = [target] (double value) { return target->getText (target->convertTo0to1 ((float) value), 0); };
    slider.valueFromTextFunction = [target] (const juce::String& text)
    {
        return (double) target->convertFrom0to1 (target->getValueForText (text));
    };
    // The default is stored normalised, so it is converted to the parameter's real range before it
    // becomes the double-click value.
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));

    follower.showCurrentValue();
    slider.addListener (this);
}

SliderParameterBinding::~SliderParameterBinding()
{
    slider.removeListener (this);
}

void SliderParameterBinding::showValue (float value)
{
    // The notification is synchronous, so sliderValueChanged runs inside this scope and sees the
    // flag set; the setter restores the flag on return.
    const juce::ScopedValueSetter<bool> showing (showingParameter, true);
    slider.setValue (value, juce::sendNotificationSync);
}

void SliderParameterBinding::sliderValueChanged (juce::Slider*)
{
    // Only the user's moves reach the parameter, never the echo of a value that came from it.
    if (! showingParameter)
        follower.setValueAsPartOfGesture ((float) slider.getValue());
}

void SliderParameterBinding::sliderDragStarted (juce::Slider*) { follower.beginGesture(); }
void SliderParameterBinding::sliderDragEnded (juce::Slider*)   { follower.endGesture(); }
