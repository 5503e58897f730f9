/*
 * Shows the parameter's value before listening to the button, and sets showingParameter around
 * each shown value, so that only a user's click goes back to the parameter as a gesture.
 */
#include "ButtonParameterBinding.h"

ButtonParameterBinding::ButtonParameterBinding (juce::RangedAudioParameter& parameter, juce::Button& buttonToBind,
                                                KnownMessageThread& messageThread, juce::UndoManager* undoManager)
    : button (buttonToBind),
      follower (parameter, messageThread, undoManager, [this] (float value) { showValue (value); })
{
    // Runs before the listener is added, so this first toggle never reaches buttonClicked.
    follower.showCurrentValue();
    button.addListener (this);
}

ButtonParameterBinding::~ButtonParameterBinding()
{
    button.removeListener (this);
}

void ButtonParameterBinding::showValue (float value)
{
    const juce::ScopedValueSetter<bool> showing (showingParameter, true);
    // Values of 0.5 or more are on: 0.7 turns the button on and 0.3 turns it off.
    button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
}

void ButtonParameterBinding::buttonClicked (juce::Button*)
{
    if (! showingParameter)
        follower.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}
