#include "PluginProcessor.h"

#include "KestrovaResources.h"
#include "ParameterValueSource.h"
#include "StateReplacement.h"
#include "ValueLabelText.h"
#include "WrappedPluginEditor.h"

#include <vector>

namespace
{
    template <typename ParameterType>
    ParameterType* findParameter (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* parameter = dynamic_cast<ParameterType*> (tree.getParameter (id));
        jassert (parameter != nullptr);
        return parameter;
    }

    std::unique_ptr<juce::DrawableImage> makeLampImage (const void* data, size_t size)
    {
        auto drawable = std::make_unique<juce::DrawableImage>();
        drawable->setImage (juce::ImageFileFormat::loadFrom (data, size));
        return drawable;
    }

    std::unique_ptr<juce::Label> makeValueLabel (const char* componentName)
    {
        auto label = std::make_unique<juce::Label>();
        label->setName (componentName);
        return label;
    }

    ParameterValueSource makeParameterSource (const PluginProcessor& processor)
    {
        return { *processor.preDelayParameter, *processor.sizeParameter, *processor.densityParameter,
                 *processor.decayParameter, *processor.mixParameter };
    }

    MeterLevelFields meterLevelFields (RoundMeter& meter)
    {
        return { meter.inputLevel, meter.previousInputLevel, meter.outputLevel, meter.previousOutputLevel };
    }

    // Releases the given objects in order on the message thread. A timer may
    // be about to fire there, and a component have a message pending there,
    // while another thread deletes it: stopping the timer does not wait for a
    // callback already running. This thread releases them at once when it may
    // (the message thread, a thread holding its lock, no message manager at
    // all); otherwise they go there in a posted call. A call that cannot be
    // posted releases them here at once; one never delivered (the message
    // loop ends first) releases them with its message.
    void releaseOnMessageThread (std::vector<std::shared_ptr<void>> owned)
    {
        const auto releaseInOrder = [] (std::vector<std::shared_ptr<void>>& objects)
        {
            for (auto& object : objects)
                object.reset();
        };

        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr
            || juce::MessageManager::existsAndIsLockedByCurrentThread())
        {
            releaseInOrder (owned);
            return;
        }

        juce::MessageManager::callAsync ([releaseInOrder, owned = std::move (owned)]() mutable
        {
            releaseInOrder (owned);
        });
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    const auto addFloat = [&parameters] (const char* id, const char* name, float start, float end, float step, float defaultValue)
    {
        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                                           Range (start, end, step), defaultValue));
    };

    addFloat ("input", "Input", 0.0f, 1.5f, 0.01f, 1.0f);
    addFloat ("pre-delay", "Pre-Delay", 0.0f, 320.0f, 1.0f, 0.0f);
    addFloat ("size", "Size", 0.33f, 1.0f, 0.001f, 0.833f);
    addFloat ("density", "Density", 0.0f, 0.8f, 0.01f, 0.5f);
    addFloat ("decay", "Decay", 0.212f, 0.8f, 0.001f, 0.33f);
    addFloat ("mix", "Mix", 0.0f, 1.0f, 0.01f, 1.0f);
    addFloat ("output", "Output", 0.0f, 1.5f, 0.01f, 1.0f);
    parameters.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass", false));

    return { parameters.begin(), parameters.end() };
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "state", createParameterLayout())
{
    // Before anything else: the framework's timer for the state tree would
    // otherwise run on the message thread while this constructor works on
    // another thread, and after a host deleted the processor there.
    stateTreeFlush = std::make_unique<StateTreeFlush> (valueTreeState, messageThreadGate);

    settings = std::make_unique<Settings>();
    globalData = std::make_unique<GlobalData> (settings.get());

    guiSettingsStore = std::make_unique<TextFileStore> (globalData.get(), settings.get());
    guiSettingsStore->loadGuiSettings();

    inputParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "input");
    preDelayParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "pre-delay");
    sizeParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "size");
    densityParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "density");
    decayParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "decay");
    mixParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "mix");
    outputParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "output");
    bypassParameter = findParameter<juce::AudioParameterBool> (valueTreeState, "bypass");

    deferredLabelUpdates = std::make_unique<DeferredLabelUpdates> ([this] (std::uint32_t bits) { refreshValueLabels (bits); },
                                                                   knownMessageThread, messageThreadGate);

    for (const auto* id : { "input", "pre-delay", "size", "density", "decay", "mix", "output" })
        valueTreeState.addParameterListener (id, this);

    presetManager = std::make_unique<Service::PresetManager> (valueTreeState, "Orvandt Tonwerk", "Kestrova");

    bypassState = std::make_unique<BypassState> (*bypassParameter, knownMessageThread, messageThreadGate);

    delayLineBank = DelayLineBank::create();
    reverbEngine = std::make_unique<ReverbEngine> (*delayLineBank);

    recomputeFlag = 1;

    updateRoomParameters();
    initialiseCoefficients();

    // The audio thread writes the meter's levels from the first block on, so
    // the meter is made here on any thread: nothing else knows it yet. Its
    // repaint timer starts on the message thread.
    roundMeter = std::make_unique<RoundMeter> (globalData.get());

    // Components may only be touched on the framework's message thread or
    // under its lock. Some hosts create the processor on a worker thread while
    // their message thread waits for that worker (loading a project in
    // parallel): waiting here for the lock would never end. Off the message
    // thread the components are made there later instead.
    if (juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
        createComponents();
    else
        messageThreadGate->post ([this] { createComponents(); });
}

void PluginProcessor::createComponents()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (inputLabel != nullptr)
        return;

    knownMessageThread.noteIfMessageThread();

    inputLabel = makeValueLabel ("label_input");
    densityLabel = makeValueLabel ("label_density");
    preDelayLabel = makeValueLabel ("label_predelay");
    sizeLabel = makeValueLabel ("label_size");
    decayLabel = makeValueLabel ("label_decay");
    mixLabel = makeValueLabel ("label_mix");
    outputLabel = makeValueLabel ("label_output");

    bypassImageOff = makeLampImage (KestrovaResources::bypass_off_png, KestrovaResources::bypass_off_pngSize);
    bypassImageOn = makeLampImage (KestrovaResources::bypass_on_png, KestrovaResources::bypass_on_pngSize);

    bypassButton = std::make_unique<juce::DrawableButton> ("bypass", juce::DrawableButton::ImageStretched);
    bypassButton->setToggleable (true);
    bypassButton->setClickingTogglesState (true);
    bypassButton->setToggleState (true, juce::dontSendNotification);
    bypassButton->setImages (bypassImageOff.get(), nullptr, nullptr, nullptr, bypassImageOn.get());

    for (const auto colourId : { juce::DrawableButton::textColourId, juce::DrawableButton::textColourOnId,
                                 juce::DrawableButton::backgroundColourId, juce::DrawableButton::backgroundOnColourId })
        bypassButton->setColour (colourId, juce::Colour (0x00000000));

    updateValueLabels();

    bypassButton->setToggleState (false, juce::sendNotification);
    bypassState->attachButton (*bypassButton);

    if (! roundMeter->isTimerRunning())
        roundMeter->startTimer (RoundMeter::repaintIntervalMs);

    deferredLabelUpdates->startDelivering();
}

// Hosts may delete the processor on any thread without the message-manager
// lock, even while the message thread is making its components, and that
// thread may be waiting for this one: nothing here waits for it to be free.
PluginProcessor::~PluginProcessor()
{
    // From here on nothing on the message thread touches this processor; a
    // call running there now (the making of the components, a label text, a
    // timer's look) has ended when this returns.
    messageThreadGate->close();
    bypassState->detachFromParameter();

    std::vector<std::shared_ptr<void>> messageThreadParts;

    messageThreadParts.emplace_back (std::move (stateTreeFlush));
    messageThreadParts.emplace_back (std::move (bypassState));
    messageThreadParts.emplace_back (std::move (deferredLabelUpdates));
    messageThreadParts.emplace_back (std::move (roundMeter));

    messageThreadParts.emplace_back (std::move (bypassImageOn));
    messageThreadParts.emplace_back (std::move (bypassImageOff));
    messageThreadParts.emplace_back (std::move (bypassButton));

    // The labels go last created first.
    for (auto* label : { &outputLabel, &mixLabel, &decayLabel, &sizeLabel, &preDelayLabel, &densityLabel, &inputLabel })
        messageThreadParts.emplace_back (std::move (*label));

    releaseOnMessageThread (std::move (messageThreadParts));
}

const juce::String PluginProcessor::getName() const { return "Kestrova"; }

void PluginProcessor::prepareToPlay (double, int) {}
void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numChannels = buffer.getNumChannels();

    if (! bypassState->isProcessing() || numChannels == 0)
        return;

    const juce::ScopedNoDenormals noDenormals;

    const float inputGain = inputParameter->get();
    const float outputGain = outputParameter->get();

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : left;

    reverbEngine->processFrames (left, right, buffer.getNumSamples(), inputGain, outputGain, getSampleRate(),
                                 recomputeFlag, makeParameterSource (*this), meterLevelFields (*roundMeter));
}

void PluginProcessor::updateRoomParameters()
{
    reverbEngine->updateRoomParameters (sizeParameter->get(), decayParameter->get(), densityParameter->get());
}

void PluginProcessor::updateTargetCoefficients()
{
    reverbEngine->updateTargetCoefficients (getSampleRate());
}

void PluginProcessor::initialiseCoefficients()
{
    reverbEngine->initialiseCoefficients (getSampleRate());
}

void PluginProcessor::processReverbBlock (const float* input, float* output)
{
    reverbEngine->processReverbBlock (input, output, makeParameterSource (*this), getSampleRate());
}

// The lines' ringing at the current room, after the pre-delay. Hosts ask on
// any thread; both values are atomics.
double PluginProcessor::getTailLengthSeconds() const
{
    const double preDelaySeconds = juce::jlimit (0.0, 0.32, static_cast<double> (preDelayParameter->get()) * 0.001);
    return reverbEngine->decaySeconds.load() + preDelaySeconds;
}
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    createComponents();

    return new WrappedPluginEditor (*this, globalData.get(), settings.get(), roundMeter.get(),
                                    inputLabel.get(), densityLabel.get(), preDelayLabel.get(), sizeLabel.get(),
                                    decayLabel.get(), mixLabel.get(), outputLabel.get(), bypassButton.get());
}

bool PluginProcessor::hasEditor() const { return true; }

int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return {}; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool PluginProcessor::restoreState (const void* data, int sizeInBytes)
{
    // The framework's XML reader can loop forever on text that is not valid
    // UTF-8: such a blob is refused whole. The text follows an 8-byte header.
    if (data != nullptr && sizeInBytes > 8
        && ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data) + 8, sizeInBytes - 8))
        return false;

    // Only a state document is taken; its root's case does not matter.
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("state"))
        return false;

    replaceStateKeepingUnnamedParameters (valueTreeState, stateTreeFromXml (*xml));
    return true;
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

namespace
{
    // One bit per value label, for refreshes that reach the message thread later.
    enum LabelBit : std::uint32_t
    {
        inputLabelBit    = 1u << 0,
        densityLabelBit  = 1u << 1,
        preDelayLabelBit = 1u << 2,
        mixLabelBit      = 1u << 3,
        sizeLabelBit     = 1u << 4,
        outputLabelBit   = 1u << 5,
        decayLabelBit    = 1u << 6,
    };
}

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // On the message thread each text is posted to its label, in order. Any
    // other thread (a host automating from its audio thread) must not allocate,
    // lock, post a message or touch a component: it only marks the labels, and
    // the message thread then sets their texts from the parameters' values.
    const bool onMessageThread = knownMessageThread.isCurrentThread();

    // A text worked out here may be overtaken by a change made on another
    // thread before it arrives, whose refresh may already have run: it then
    // shows the parameter's value as it is by then, so that every label ends
    // showing its parameter's current value.
    const auto setLabelTextAsync = [this] (juce::Label* label, std::uint32_t labelBit, juce::String text)
    {
        messageThreadGate->post ([this, target = label, labelBit, text = std::move (text),
                                  postsBefore = deferredLabelUpdates->postCount()]
        {
            // Runs only while the processor, and with it the label, exists.
            if (target == nullptr)
                return;

            if (deferredLabelUpdates->postCount() != postsBefore)
                refreshValueLabels (labelBit);
            else
                target->setText (text, juce::sendNotification);
        });
    };

    if (parameterID == "input")
    {
        if (! onMessageThread) return deferredLabelUpdates->post (inputLabelBit);
        setLabelTextAsync (inputLabel.get(), inputLabelBit, ValueLabelText::gain (newValue));
    }
    else if (parameterID == "pre-delay")
    {
        recomputeFlag = 1;
        if (! onMessageThread) return deferredLabelUpdates->post (preDelayLabelBit);
        setLabelTextAsync (preDelayLabel.get(), preDelayLabelBit, ValueLabelText::preDelay (newValue));
    }
    else if (parameterID == "size")
    {
        recomputeFlag = 1;
        if (! onMessageThread) return deferredLabelUpdates->post (decayLabelBit | sizeLabelBit);
        setLabelTextAsync (decayLabel.get(), decayLabelBit,
                           ValueLabelText::decayTime (decayParameter->get(), newValue, densityParameter->get()));
        setLabelTextAsync (sizeLabel.get(), sizeLabelBit, ValueLabelText::size (newValue));
    }
    else if (parameterID == "density")
    {
        recomputeFlag = 1;
        if (! onMessageThread) return deferredLabelUpdates->post (densityLabelBit | decayLabelBit);
        setLabelTextAsync (densityLabel.get(), densityLabelBit, ValueLabelText::density (newValue));
        setLabelTextAsync (decayLabel.get(), decayLabelBit,
                           ValueLabelText::decayTime (decayParameter->get(), sizeParameter->get(), newValue));
    }
    else if (parameterID == "decay")
    {
        recomputeFlag = 1;
        if (! onMessageThread) return deferredLabelUpdates->post (decayLabelBit);
        setLabelTextAsync (decayLabel.get(), decayLabelBit,
                           ValueLabelText::decayTime (newValue, sizeParameter->get(), densityParameter->get()));
    }
    else if (parameterID == "mix")
    {
        if (! onMessageThread) return deferredLabelUpdates->post (mixLabelBit);
        setLabelTextAsync (mixLabel.get(), mixLabelBit, ValueLabelText::mix (newValue));
    }
    else if (parameterID == "output")
    {
        if (! onMessageThread) return deferredLabelUpdates->post (outputLabelBit);
        setLabelTextAsync (outputLabel.get(), outputLabelBit, ValueLabelText::gain (newValue));
    }
}

void PluginProcessor::updateValueLabels()
{
    for (const auto bit : { inputLabelBit, densityLabelBit, preDelayLabelBit, mixLabelBit, sizeLabelBit,
                            outputLabelBit, decayLabelBit })
        refreshValueLabels (bit);
}

void PluginProcessor::refreshValueLabels (std::uint32_t labelBits)
{
    if (inputLabel == nullptr)
        return;

    // Several labels at once go in the order in which a change posts them:
    // the decay time after density and before size.
    if (labelBits & inputLabelBit)
        inputLabel->setText (ValueLabelText::gain (inputParameter->get()), juce::sendNotification);
    if (labelBits & preDelayLabelBit)
        preDelayLabel->setText (ValueLabelText::preDelay (preDelayParameter->get()), juce::sendNotification);
    if (labelBits & densityLabelBit)
        densityLabel->setText (ValueLabelText::density (densityParameter->get()), juce::sendNotification);
    if (labelBits & decayLabelBit)
        decayLabel->setText (ValueLabelText::decayTime (decayParameter->get(), sizeParameter->get(), densityParameter->get()),
                             juce::sendNotification);
    if (labelBits & sizeLabelBit)
        sizeLabel->setText (ValueLabelText::size (sizeParameter->get()), juce::sendNotification);
    if (labelBits & mixLabelBit)
        mixLabel->setText (ValueLabelText::mix (mixParameter->get()), juce::sendNotification);
    if (labelBits & outputLabelBit)
        outputLabel->setText (ValueLabelText::gain (outputParameter->get()), juce::sendNotification);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
