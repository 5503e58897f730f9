#include "PluginProcessor.h"

#include "KestrovaResources.h"
#include "ParameterValueSource.h"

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
    settings = std::make_unique<Settings>();
    globalData = std::make_unique<GlobalData> (settings.get());

    inputParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "input");
    preDelayParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "pre-delay");
    sizeParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "size");
    densityParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "density");
    decayParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "decay");
    mixParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "mix");
    outputParameter = findParameter<juce::AudioParameterFloat> (valueTreeState, "output");
    bypassParameter = findParameter<juce::AudioParameterBool> (valueTreeState, "bypass");

    for (const auto* id : { "input", "pre-delay", "size", "density", "decay", "mix", "output" })
        valueTreeState.addParameterListener (id, this);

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

    delayLineBank = DelayLineBank::create();
    reverbEngine = std::make_unique<ReverbEngine> (*delayLineBank);

    recomputeFlag = 1;

    updateRoomParameters();
    initialiseCoefficients();

    bypassButton->setToggleState (false, juce::sendNotification);
    bypassState = std::make_unique<BypassState> (*bypassButton, *bypassParameter);

    roundMeter = std::make_unique<RoundMeter> (globalData.get());
}

PluginProcessor::~PluginProcessor()
{
    roundMeter.reset();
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

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const { return bypassParameter; }

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PluginProcessor::hasEditor() const { return true; }

int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return {}; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void PluginProcessor::setStateInformation (const void*, int)
{
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void PluginProcessor::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == "pre-delay" || parameterID == "size" || parameterID == "density" || parameterID == "decay")
        recomputeFlag = 1;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
