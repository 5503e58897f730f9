#include "ParameterFollower.h"

ParameterFollower::ParameterFollower (juce::RangedAudioParameter& parameterToFollow, KnownMessageThread& messageThreadToNote,
                                      juce::UndoManager* undoManagerToUse, ShowFunction showToCall)
    : parameter (parameterToFollow),
      messageThread (messageThreadToNote),
      undoManager (undoManagerToUse),
      show (std::move (showToCall))
{
    messageThread.noteIfMessageThread();
    parameter.addListener (this);
    startTimer (checkIntervalMs);
}

ParameterFollower::~ParameterFollower()
{
    stopTimer();

    // The parameter calls its listeners under its own lock: once this returns
    // no call from another thread is still running.
    parameter.removeListener (this);
}

void ParameterFollower::showCurrentValue()
{
    if (show != nullptr)
        show (parameter.convertFrom0to1 (parameter.getValue()));
}

void ParameterFollower::beginGesture()
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    parameter.beginChangeGesture();
}

void ParameterFollower::setValueAsPartOfGesture (float value)
{
    if (float normalised = 0.0f; differsFromParameter (value, normalised))
        parameter.setValueNotifyingHost (normalised);
}

void ParameterFollower::endGesture()
{
    parameter.endChangeGesture();
}

void ParameterFollower::setValueAsCompleteGesture (float value)
{
    if (float normalised = 0.0f; differsFromParameter (value, normalised))
    {
        beginGesture();
        parameter.setValueNotifyingHost (normalised);
        endGesture();
    }
}

bool ParameterFollower::differsFromParameter (float value, float& normalised) const
{
    normalised = parameter.convertTo0to1 (value);
    return parameter.getValue() != normalised;
}

void ParameterFollower::parameterValueChanged (int, float)
{
    // Any thread. Only the thread last noted as the message thread asks the
    // framework's check, which locks; every other thread just marks.
    if (messageThread.isCurrentThread())
        showCurrentValue();
    else
        parameterMoved.store (true, std::memory_order_release);
}

void ParameterFollower::timerCallback()
{
    messageThread.noteIfMessageThread();

    if (parameterMoved.exchange (false, std::memory_order_acq_rel))
        showCurrentValue();
}
