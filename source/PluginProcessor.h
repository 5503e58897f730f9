#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

#include "AboutWindowTracker.h"
#include "BypassState.h"
#include "DeferredLabelUpdates.h"
#include "DelayLineBank.h"
#include "GlobalData.h"
#include "KnownMessageThread.h"
#include "MessageThreadGate.h"
#include "PresetManager.h"
#include "ReverbEngine.h"
#include "RoundMeter.h"
#include "Settings.h"
#include "StateTreeFlush.h"
#include "TextFileStore.h"

// The effect object that every deliverable's wrapper creates. Its members are
// public: the editor and the services use them by name.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Takes a state blob as setStateInformation does; false when the blob is
    // refused, and then nothing has changed.
    bool restoreState (const void* data, int sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Sets all seven value labels from the parameters' current values, at once.
    void updateValueLabels();

    // Sets the labels whose bits are given from the parameters' current values;
    // message thread only.
    void refreshValueLabels (std::uint32_t labelBits);

    // Makes the value labels, the bypass button and its images, on the message
    // thread or under its lock; does nothing once they exist. The constructor
    // makes them at once there; made on any other thread, the processor has
    // them made on the message thread soon after, or when the editor is first
    // asked for, whichever comes first.
    void createComponents();

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The reverb engine's steps; the engine holds their state.
    void updateRoomParameters();
    void updateTargetCoefficients();
    void initialiseCoefficients();
    void processReverbBlock (const float* input, float* output);

    // Members in declaration order; they are released in reverse order, after
    // the destructor has handed the timers and components below to the
    // message thread (see the destructor).
    juce::AudioProcessorValueTreeState valueTreeState;

    // Writes the parameters' values into the state tree, through the gate.
    std::unique_ptr<StateTreeFlush> stateTreeFlush;

    std::unique_ptr<TextFileStore> guiSettingsStore;
    std::unique_ptr<GlobalData> globalData;
    std::unique_ptr<Service::PresetManager> presetManager;

    // Which thread is the message thread, told without a lock (the audio
    // thread asks); the label refreshes and the bypass state keep it noted.
    KnownMessageThread knownMessageThread;

    // Label refreshes asked for off the message thread.
    std::unique_ptr<DeferredLabelUpdates> deferredLabelUpdates;

    juce::AudioParameterFloat* inputParameter = nullptr;
    juce::AudioParameterFloat* preDelayParameter = nullptr;
    juce::AudioParameterFloat* sizeParameter = nullptr;
    juce::AudioParameterFloat* densityParameter = nullptr;
    juce::AudioParameterFloat* decayParameter = nullptr;
    juce::AudioParameterFloat* mixParameter = nullptr;
    juce::AudioParameterFloat* outputParameter = nullptr;
    juce::AudioParameterBool* bypassParameter = nullptr;

    std::unique_ptr<Settings> settings;

    std::unique_ptr<DelayLineBank> delayLineBank;
    std::unique_ptr<ReverbEngine> reverbEngine;

    std::atomic<int> recomputeFlag { 0 };

    std::unique_ptr<RoundMeter> roundMeter;

    std::unique_ptr<juce::Label> inputLabel;
    std::unique_ptr<juce::Label> densityLabel;
    std::unique_ptr<juce::Label> preDelayLabel;
    std::unique_ptr<juce::Label> sizeLabel;
    std::unique_ptr<juce::Label> decayLabel;
    std::unique_ptr<juce::Label> mixLabel;
    std::unique_ptr<juce::Label> outputLabel;

    std::unique_ptr<juce::DrawableButton> bypassButton;
    std::unique_ptr<juce::DrawableImage> bypassImageOff;
    std::unique_ptr<juce::DrawableImage> bypassImageOn;

    // The bypass as the audio path reads it; keeps the button in step.
    std::unique_ptr<BypassState> bypassState;

private:
    // Every call that reaches this processor on the message thread later (the
    // making of the components when the processor is made on another thread,
    // the label texts, the timers) runs through this gate; the destructor
    // closes it first.
    const std::shared_ptr<MessageThreadGate> messageThreadGate = MessageThreadGate::create();

    // The last instance of the module to go closes every about window.
    AboutWindowTracker::InstanceToken aboutWindowToken;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
