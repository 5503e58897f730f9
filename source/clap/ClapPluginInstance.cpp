/*
 * Connects one JUCE AudioProcessor to the CLAP plug-in interface. The constructor builds a C
 * function table whose captureless lambdas forward each host call to a member. init starts JUCE,
 * joins the shared message loop, and builds the processor, its parameter id table and its port
 * configurations. activate prepares the processor, and process runs it in place on the host's
 * output channels, splitting each block at parameter events. Parameter changes made on the
 * plug-in's side travel through a lock-free queue that is drained into the host's output events.
 * Work on the processor or editor that needs JUCE's message thread goes through withMessageThread,
 * and host notices wait for onMainThread.
 */
#include "ClapPluginInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ClapStreams.h"
#include "PluginProcessor.h"

namespace
{
    // Larger state blobs than this are refused rather than read into memory.
    constexpr size_t maximumStateSize = 64 * 1024 * 1024;

    // Ids of the entries in portsConfigs; selectAudioPortsConfig maps a host's choice back through
    // them.
    constexpr Clap::Id stereoConfigId = 0;
    constexpr Clap::Id monoConfigId = 1;

    // A zero capacity would leave no room for the terminator, so nothing is written; otherwise
    // copyToUTF8 truncates to fit.
    void copyText (char* destination, size_t capacity, const juce::String& text)
    {
        if (capacity == 0)
            return;

        text.copyToUTF8 (destination, capacity);
    }

    // Builds a layout with one input bus and one output bus of the same set, matching the single
    // in-place port pair reported to the host.
    juce::AudioProcessor::BusesLayout matchingLayout (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return layout;
    }

    // Any count other than one or two gets no port type.
    const char* portTypeFor (int channels)
    {
        return channels == 1 ? Clap::portMono : channels == 2 ? Clap::portStereo : nullptr;
    }

    // A finite number, optionally followed by a unit: "0.60", "-3.0 dB", "60%",
    // "201m", "1e-3 s". Empty text, words ("abc", "nan", "inf") and anything
    // after the number but a unit ("1.2.3", "5 + 2") are not numbers.
    bool isNumberWithOptionalUnit (const juce::String& text)
    {
        // The sign is optional; at least one digit must come before or after the decimal point, so
        // "." and "-" alone fail.
        auto p = text.getCharPointer();

        if (*p == '+' || *p == '-')
            ++p;

        int digits = 0;

        for (; p.isDigit(); ++p)
            ++digits;

        if (*p == '.')
            for (++p; p.isDigit(); ++p)
                ++digits;

        if (digits == 0)
            return false;

        // The exponent is consumed only when digits follow it. With "1e" the 'e' stays and is then
        // accepted as a letter of a unit, and getDoubleValue reads 1.
        if (*p == 'e' || *p == 'E')
        {
            auto exponent = p + 1;

            if (*exponent == '+' || *exponent == '-')
                ++exponent;

            if (exponent.isDigit())
            {
                for (p = exponent; p.isDigit(); ++p) {}
            }
        }

        // Anything after the number may be only letters, whitespace or the listed symbols. In
        // "1.2.3" the scan stops at the second '.', which fails here.
        for (; ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (! (juce::CharacterFunctions::isLetter (c) || juce::CharacterFunctions::isWhitespace (c)
                   || c == '%' || c == '/' || c == (juce::juce_wchar) 0xb0))
                return false;
        }

        // This catches overflow, as in "1e999", which passes the character checks but reads as
        // infinite.
        return std::isfinite (text.getDoubleValue());
    }

    // Parameters with an id string get a hash of it, so host automation keeps its target when
    // parameters are reordered. Other parameters use their index. init replaces all ids with
    // indices if any two hashes collide.
    Clap::Id stableIdFor (juce::AudioProcessorParameter& parameter, int index)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
            return (Clap::Id) withId->paramID.hashCode();

        return (Clap::Id) index;
    }
}

//==============================================================================
template <typename Function>
auto ClapPluginInstance::withMessageThread (Function&& function) const
{
    // Where the host drives JUCE's messages this is the message thread already;
    // otherwise JUCE's own message thread is held still meanwhile.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return function();

    // The lock blocks until JUCE's message thread is held still; the function then runs on the
    // calling thread while that lock is held.
    const juce::MessageManagerLock lock;
    return function();
}

ClapPluginInstance::ClapPluginInstance (const Clap::Host& hostToUse, const Clap::PluginDescriptor& descriptor,
                                        ProcessorFactory createProcessor)
    : host (hostToUse), processorFactory (std::move (createProcessor))
{
    // pluginData carries this instance for the static lambdas, which the C interface needs as
    // plain function pointers.
    plugin.descriptor = &descriptor;
    plugin.pluginData = this;
    plugin.init = [] (const Clap::Plugin* p) { return from (p).init(); };
    // The instance owns itself: the factory created it with new, and the host's destroy call is
    // what deletes it.
    plugin.destroy = [] (const Clap::Plugin* p) { delete &from (p); };
    plugin.activate = [] (const Clap::Plugin* p, double rate, std::uint32_t minFrames, std::uint32_t maxFramesCount)
    {
        return from (p).activate (rate, minFrames, maxFramesCount);
    };
    plugin.deactivate = [] (const Clap::Plugin* p) { from (p).deactivate(); };
    plugin.startProcessing = [] (const Clap::Plugin* p)
    {
        jassert (from (p).isAudioThread());
        // Processing may start only between activate and deactivate.
        return from (p).active;
    };
    plugin.stopProcessing = [] (const Clap::Plugin* p)
    {
        juce::ignoreUnused (p);
        jassert (from (p).isAudioThread());
    };
    plugin.reset = [] (const Clap::Plugin* p)
    {
        auto& self = from (p);
        jassert (self.isAudioThread());

        if (self.processor != nullptr)
            self.processor->reset();
    };
    plugin.process = [] (const Clap::Plugin* p, const Clap::Process* process) -> std::int32_t
    {
        // A null process record is reported to the host as an error instead of being dereferenced.
        return process != nullptr ? from (p).process (*process) : Clap::processError;
    };
    plugin.getExtension = [] (const Clap::Plugin* p, const char* id) { return from (p).getExtension (id); };
    plugin.onMainThread = [] (const Clap::Plugin* p) { from (p).onMainThread(); };
}

ClapPluginInstance::~ClapPluginInstance()
{
    // Never initialised: nothing of JUCE's was made.
    if (messageLoop == nullptr)
        return;

    // From here on the steps mirror init in reverse. The processor is deactivated, then the editor
    // goes before the processor it shows. Only after that does the instance leave the loop and
    // release JUCE's initialiser, which the loop's header requires.
    jassert (isMainThread());

    if (processor != nullptr)
    {
        if (active)
            deactivate();

        // The processor and editor are torn down on JUCE's message thread, as they were created
        // there in init and createGui.
        withMessageThread ([this]
        {
            editorHolder.reset();
            processor->removeListener (this);
            processor.reset();
        });
    }

    (*messageLoop)->leave (this);
    messageLoop.reset();
    juceInitialiser.reset();
}

bool ClapPluginInstance::isMainThread() const
{
    // Without the host's thread-check extension both checks pass, so the assertions that use them
    // cannot fire.
    return hostThreadCheck == nullptr || hostThreadCheck->isMainThread (&host);
}

bool ClapPluginInstance::isAudioThread() const
{
    return hostThreadCheck == nullptr || hostThreadCheck->isAudioThread (&host);
}

//==============================================================================
bool ClapPluginInstance::init()
{
    // A non-null messageLoop marks an instance that was initialised already, so a second init is
    // refused. If processor creation fails, the destructor still leaves the loop.
    if (messageLoop != nullptr)
        return false;

    hostThreadCheck = hostExtension<Clap::HostThreadCheck> (Clap::threadCheckExtension);
    jassert (isMainThread());

    hostParams = hostExtension<Clap::HostParams> (Clap::paramsExtension);
    hostState = hostExtension<Clap::HostState> (Clap::stateExtension);
    hostLatency = hostExtension<Clap::HostChangeNotice> (Clap::latencyExtension);
    hostTail = hostExtension<Clap::HostChangeNotice> (Clap::tailExtension);
    hostGui = hostExtension<Clap::HostGui> (Clap::guiExtension);
    hostAudioPorts = hostExtension<Clap::HostAudioPorts> (Clap::audioPortsExtension);

    // JUCE must be initialised before the shared loop is joined, since the loop's Impl registers
    // with JUCE's Linux event loop.
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    messageLoop = std::make_unique<juce::SharedResourcePointer<ClapMessageLoop>>();
    (*messageLoop)->join (this, host);

    // The processor is created only after join, so that it is built on whichever thread the loop
    // has just made JUCE's message thread.
    withMessageThread ([this]
    {
        processor.reset (processorFactory());

        if (processor != nullptr)
            processor->addListener (this);
    });

    if (processor == nullptr)
        return false;

    // The parameter list is copied once. Indices into it are what the output queue, parameterIds
    // and indexById use.
    parameters = processor->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        parameterIds.push_back (stableIdFor (*parameters[i], i));

    // indexById pairs each id with its index and is sorted, so findParameterIndex can
    // binary-search it.
    for (int i = 0; i < parameters.size(); ++i)
        indexById.emplace_back (parameterIds[(size_t) i], i);

    std::sort (indexById.begin(), indexById.end());

    // Ids made from names must not collide; indices never do.
    if (std::adjacent_find (indexById.begin(), indexById.end(),
                            [] (const auto& a, const auto& b) { return a.first == b.first; }) != indexById.end())
    {
        // On any collision every id falls back to its index, for example 0, 1, 2 for three
        // parameters, so the id set stays unique.
        indexById.clear();

        for (int i = 0; i < parameters.size(); ++i)
        {
            parameterIds[(size_t) i] = (Clap::Id) i;
            indexById.emplace_back ((Clap::Id) i, i);
        }
    }

    // Stereo is offered before mono, so a host that takes the first configuration gets stereo when
    // the processor supports it.
    if (processor->checkBusesLayoutSupported (matchingLayout (juce::AudioChannelSet::stereo())))
        portsConfigs.push_back ({ stereoConfigId, "Stereo", 2 });

    if (processor->checkBusesLayoutSupported (matchingLayout (juce::AudioChannelSet::mono())))
        portsConfigs.push_back ({ monoConfigId, "Mono", 1 });

    return true;
}

bool ClapPluginInstance::activate (double sampleRate, std::uint32_t, std::uint32_t maxFramesCount)
{
    jassert (isMainThread());

    // The frame limit must fit an int, because JUCE's block size and AudioBuffer sizes are ints.
    if (active || sampleRate <= 0.0 || maxFramesCount == 0
        || maxFramesCount > (std::uint32_t) std::numeric_limits<int>::max())
        return false;

    const int maxBlock = (int) maxFramesCount;
    const int channels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());

    // One pointer slot per channel, with at least one, is reserved here so process can fill slots
    // without allocating. spanBuffer starts with zero samples because it only ever refers to host
    // memory.
    channelPointers.assign ((size_t) juce::jmax (1, channels), nullptr);
    spanBuffer.setSize (juce::jmax (1, channels), 0);
    // Space is reserved so the MidiBuffer, which is cleared before each span, does not allocate on
    // the audio thread.
    midi.ensureSize (256);

    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    processor->setNonRealtime (false);
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    processor->prepareToPlay (sampleRate, maxBlock);

    // maxFrames bounds process: a block longer than the size given to prepareToPlay is refused.
    maxFrames = maxFramesCount;
    activeSampleRate = sampleRate;
    active = true;

    // The host reads the tail at this rate once activated; changes from here
    // on are told to it from the audio thread.
    reportedTail = getTail();
    return true;
}

void ClapPluginInstance::deactivate()
{
    jassert (isMainThread());

    if (! active)
        return;

    // releaseResources runs only after an activate, so a deactivate without a matching activate
    // does nothing.
    processor->releaseResources();
    active = false;
}

//==============================================================================
std::int32_t ClapPluginInstance::process (const Clap::Process& p)
{
    jassert (isAudioThread());

    if (! active || p.framesCount > maxFrames)
        return Clap::processError;

    // The processor works in place on the output channels.
    int channels = 0;

    // Only the first output port is used. Without it, channels stays 0 and every span is skipped,
    // but parameter events are still applied.
    if (p.audioOutputsCount > 0 && p.audioOutputs != nullptr && p.audioOutputs[0].data32 != nullptr)
    {
        auto& output = p.audioOutputs[0];
        const auto* input = p.audioInputsCount > 0 && p.audioInputs != nullptr ? &p.audioInputs[0] : nullptr;
        // channels is the output port's channel count, capped by the slots reserved in activate,
        // and later cut to the first null channel. For example, four host channels with two slots
        // give 2.
        channels = juce::jmin ((int) output.channelCount, (int) channelPointers.size());

        for (int channel = 0; channel < (int) output.channelCount; ++channel)
        {
            float* destination = output.data32[channel];

            if (destination == nullptr)
            {
                // A null channel ends the run of channels handed to the processor. Later channels
                // are still filled so the host gets defined data.
                channels = juce::jmin (channels, channel);
                continue;
            }

            const float* source = input != nullptr && input->data32 != nullptr && channel < (int) input->channelCount
                                      ? input->data32[channel] : nullptr;

            // Each output channel is first given its input, or silence when there is none, because
            // the processor then works in place on the output.
            if (source == nullptr)
                std::fill (destination, destination + p.framesCount, 0.0f);
            else if (source != destination)
                std::memcpy (destination, source, sizeof (float) * p.framesCount);

            if (channel < (int) channelPointers.size())
                channelPointers[(size_t) channel] = destination;
        }

        // Outputs are written in full, so no channel is marked constant.
        output.constantMask = 0;
    }

    // Each parameter event takes effect at its own frame: the block is split there.
    const std::uint32_t eventCount = p.inEvents != nullptr && p.inEvents->size != nullptr ? p.inEvents->size (p.inEvents) : 0;
    std::uint32_t position = 0;

    for (std::uint32_t i = 0; i < eventCount; ++i)
    {
        const auto* event = p.inEvents->get (p.inEvents, i);

        if (event == nullptr)
            continue;

        // Event times past the block are clamped to its end. For 512 frames with events at 0, 100
        // and 700, the spans are 0 to 100 and 100 to 512. The last event is applied after both
        // spans, and no span is left over.
        const auto time = juce::jmin (event->time, p.framesCount);

        if (time > position)
            processSpan (channels, position, time - position);

        // An event earlier than one already seen does not move position back, so no frames are
        // processed twice.
        position = juce::jmax (position, time);
        applyEvent (*event);
    }

    if (position < p.framesCount)
        processSpan (channels, position, p.framesCount - position);

    // Plug-in-side changes queued since the last call go out with this block, and a tail change is
    // reported on this audio thread.
    writeOutputEvents (p.outEvents);
    reportTailChange();
    return Clap::processContinue;
}

void ClapPluginInstance::processSpan (int channels, std::uint32_t start, std::uint32_t length)
{
    if (channels <= 0 || length == 0)
        return;

    // The buffer refers to the host's channels; nothing is copied or allocated.
    spanBuffer.setDataToReferTo (channelPointers.data(), channels, (int) start, (int) length);
    midi.clear();

    // A suspended processor outputs silence for the span instead of being run.
    if (processor->isSuspended())
        spanBuffer.clear();
    else
        processor->processBlock (spanBuffer, midi);
}

void ClapPluginInstance::applyEvent (const Clap::EventHeader& event)
{
    // Only core parameter-value events big enough for the full record are read. Other events are
    // ignored here and have no effect.
    if (event.spaceId != Clap::coreEventSpace || event.type != Clap::eventParamValue
        || event.size < sizeof (Clap::EventParamValue))
        return;

    const auto& change = reinterpret_cast<const Clap::EventParamValue&> (event);
    const int index = findParameterIndex (change.paramId);

    // Unknown ids and non-finite values are dropped, so NaN never reaches a parameter.
    if (index < 0 || ! std::isfinite (change.value))
        return;

    auto* parameter = parameters[index];
    // The host sends plain values; JUCE parameters take normalised ones, clamped to 0 to 1.
    const float normalised = toNormalised (index, change.value);

    // Listeners hear of it (the processor reacts through them); the host,
    // which sent the value, is not told of it again.
    threadApplyingHostValues = juce::Thread::getCurrentThreadId();
    parameter->setValue (normalised);
    parameter->sendValueChangedMessageToListeners (normalised);
    // Cleared straight after, so later changes from this thread are sent to the host again.
    threadApplyingHostValues = nullptr;
}

void ClapPluginInstance::applyInputEvents (const Clap::InputEvents* in, std::uint32_t first, std::uint32_t end)
{
    // Null events are skipped. Unlike in process, no span is run between events, because a flush
    // carries no audio.
    for (auto i = first; i < end; ++i)
        if (const auto* event = in->get (in, i))
            applyEvent (*event);
}

void ClapPluginInstance::writeOutputEvents (const Clap::OutputEvents* out)
{
    outputEvents.drain ([this, out] (const ClapOutputEventQueue::Entry& entry)
    {
        // Entries are still drained when the host gives no output list or the index is out of
        // range, so they are dropped rather than kept for later.
        if (out == nullptr || out->tryPush == nullptr || entry.parameterIndex < 0 || entry.parameterIndex >= parameters.size())
            return;

        const auto id = parameterIds[(size_t) entry.parameterIndex];

        if (entry.kind == ClapOutputEventQueue::Kind::value)
        {
            Clap::EventParamValue event {};
            // Each event carries its own size, a time of 0 and no flags.
            event.header = { sizeof (event), 0, Clap::coreEventSpace, Clap::eventParamValue, 0 };
            event.paramId = id;
            // A value of -1 in the note, port, channel and key fields makes the change apply to
            // the whole parameter.
            event.noteId = -1;
            event.portIndex = -1;
            event.channel = -1;
            event.key = -1;
            // The normalised value is turned back into the parameter's plain range, the same units
            // the host uses when it sends values.
            event.value = toPlain (entry.parameterIndex, entry.normalisedValue);
            out->tryPush (out, &event.header);
        }
        else
        {
            Clap::EventParamGesture event {};
            const auto type = entry.kind == ClapOutputEventQueue::Kind::gestureBegin ? Clap::eventParamGestureBegin
                                                                                     : Clap::eventParamGestureEnd;
            event.header = { sizeof (event), 0, Clap::coreEventSpace, type, 0 };
            event.paramId = id;
            out->tryPush (out, &event.header);
        }
    });
}

void ClapPluginInstance::reportTailChange() noexcept
{
    // The tail follows the parameters and the room the processor computes from
    // them while it runs, so it is compared after every block; the host hears
    // of it here, on the audio thread, once for each change.
    const auto tailNow = getTail();

    if (tailNow == reportedTail)
        return;

    reportedTail = tailNow;

    // reportedTail is updated even without the host's tail extension, so the comparison stays
    // current.
    if (hostTail != nullptr)
        hostTail->changed (&host);
}

//==============================================================================
const void* ClapPluginInstance::getExtension (const char* id) const
{
    // The tables are static and shared by all instances. Each lambda finds its own instance
    // through the plugin pointer the host passes in.
    static const Clap::PluginAudioPorts audioPorts {
        [] (const Clap::Plugin* p, bool isInput) { return from (p).audioPortCount (isInput); },
        [] (const Clap::Plugin* p, std::uint32_t index, bool isInput, Clap::AudioPortInfo* info)
        {
            return info != nullptr && from (p).getAudioPort (index, isInput, *info);
        }
    };

    static const Clap::PluginAudioPortsConfig audioPortsConfig {
        [] (const Clap::Plugin* p) { return from (p).audioPortsConfigCount(); },
        [] (const Clap::Plugin* p, std::uint32_t index, Clap::AudioPortsConfig* config)
        {
            return config != nullptr && from (p).getAudioPortsConfig (index, *config);
        },
        [] (const Clap::Plugin* p, Clap::Id configId) { return from (p).selectAudioPortsConfig (configId); }
    };

    static const Clap::PluginParams params {
        [] (const Clap::Plugin* p) { return (std::uint32_t) from (p).parameters.size(); },
        [] (const Clap::Plugin* p, std::uint32_t index, Clap::ParamInfo* info)
        {
            return info != nullptr && from (p).getParamInfo (index, *info);
        },
        [] (const Clap::Plugin* p, Clap::Id paramId, double* value)
        {
            return value != nullptr && from (p).getParamValue (paramId, *value);
        },
        [] (const Clap::Plugin* p, Clap::Id paramId, double value, char* text, std::uint32_t capacity)
        {
            return text != nullptr && from (p).paramValueToText (paramId, value, text, capacity);
        },
        [] (const Clap::Plugin* p, Clap::Id paramId, const char* text, double* value)
        {
            return text != nullptr && value != nullptr && from (p).paramTextToValue (paramId, text, *value);
        },
        [] (const Clap::Plugin* p, const Clap::InputEvents* in, const Clap::OutputEvents* out) { from (p).flushParams (in, out); }
    };

    static const Clap::PluginState state {
        [] (const Clap::Plugin* p, const Clap::OutputStream* stream) { return stream != nullptr && from (p).saveState (*stream); },
        [] (const Clap::Plugin* p, const Clap::InputStream* stream) { return stream != nullptr && from (p).loadState (*stream); }
    };

    static const Clap::PluginSampleCount latency { [] (const Clap::Plugin* p) { return from (p).getLatency(); } };
    static const Clap::PluginSampleCount tail { [] (const Clap::Plugin* p) { return from (p).getTail(); } };

    static const Clap::PluginGui gui {
        [] (const Clap::Plugin* p, const char* api, bool isFloating) { return from (p).isGuiApiSupported (api, isFloating); },
        [] (const Clap::Plugin*, const char** api, bool* isFloating)
        {
            // Reports the platform's native window API for an embedded window, the only kind
            // createGui accepts.
            if (api == nullptr || isFloating == nullptr)
                return false;

           #if JUCE_WINDOWS
            *api = Clap::windowApiWin32;
           #else
            *api = Clap::windowApiX11;
           #endif
            *isFloating = false;
            return true;
        },
        [] (const Clap::Plugin* p, const char* api, bool isFloating) { return from (p).createGui (api, isFloating); },
        [] (const Clap::Plugin* p) { from (p).destroyGui(); },
        [] (const Clap::Plugin* p, double scale) { return from (p).setGuiScale (scale); },
        [] (const Clap::Plugin* p, std::uint32_t* width, std::uint32_t* height)
        {
            return width != nullptr && height != nullptr && from (p).getGuiSize (*width, *height);
        },
        [] (const Clap::Plugin* p) { return from (p).canGuiResize(); },
        [] (const Clap::Plugin* p, Clap::GuiResizeHints* hints) { return hints != nullptr && from (p).getGuiResizeHints (*hints); },
        [] (const Clap::Plugin* p, std::uint32_t* width, std::uint32_t* height)
        {
            return width != nullptr && height != nullptr && from (p).adjustGuiSize (*width, *height);
        },
        [] (const Clap::Plugin* p, std::uint32_t width, std::uint32_t height) { return from (p).setGuiSize (width, height); },
        [] (const Clap::Plugin* p, const Clap::Window* window) { return window != nullptr && from (p).setGuiParent (*window); },
        [] (const Clap::Plugin*, const Clap::Window*) { return false; },
        [] (const Clap::Plugin*, const char*) {},
        [] (const Clap::Plugin* p) { return from (p).showGui (true); },
        [] (const Clap::Plugin* p) { return from (p).showGui (false); }
    };

    static const Clap::PluginTimerSupport timerSupport {
        [] (const Clap::Plugin* p, Clap::Id timerId)
        {
            // Timer and descriptor callbacks go to the shared loop. The loop itself ignores timers
            // from instances that are not driving it.
            auto& self = from (p);
            (*self.messageLoop)->onTimer (&self, timerId);
        }
    };

    static const Clap::PluginPosixFdSupport fdSupport {
        [] (const Clap::Plugin* p, int fd, std::uint32_t) { (*from (p).messageLoop)->onFd (fd); }
    };

    // A null id is treated as an unsupported extension.
    if (id == nullptr)
        return nullptr;

    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (Clap::audioPortsExtension))        return &audioPorts;
    if (is (Clap::audioPortsConfigExtension))  return &audioPortsConfig;
    if (is (Clap::paramsExtension))            return &params;
    if (is (Clap::stateExtension))             return &state;
    if (is (Clap::latencyExtension))           return &latency;
    if (is (Clap::tailExtension))              return &tail;
    // The GUI extension is offered only when the processor has an editor, so hosts do not open an
    // empty window.
    if (is (Clap::guiExtension))               return processor != nullptr && processor->hasEditor() ? &gui : nullptr;
   #if JUCE_LINUX || JUCE_BSD
    // These two extensions exist only where ClapMessageLoop uses the host's descriptors and timers
    // to drive JUCE.
    if (is (Clap::timerSupportExtension))      return &timerSupport;
    if (is (Clap::posixFdSupportExtension))    return &fdSupport;
   #else
    juce::ignoreUnused (timerSupport, fdSupport);
   #endif
    return nullptr;
}

void ClapPluginInstance::onMainThread()
{
    jassert (isMainThread());
    // Cleared first, so a change arriving during this call requests a new callback instead of
    // being lost.
    callbackRequested = false;

    if (processor == nullptr)
        return;

    // Each flag is read and cleared atomically, so a notice set from another thread is acted on
    // exactly once.
    if (latencyChanged.exchange (false) && host.requestRestart != nullptr)
        host.requestRestart (&host);

    if (parameterInfoChanged.exchange (false) && hostParams != nullptr)
        hostParams->rescan (&host, Clap::paramRescanText | Clap::paramRescanValues);

    if (stateChanged.exchange (false) && hostState != nullptr)
        hostState->markDirty (&host);
}

//==============================================================================
std::uint32_t ClapPluginInstance::audioPortCount (bool isInput) const
{
    // At most one audio port per direction is ever reported, mirroring the processor's first bus.
    return processor->getBusCount (isInput) > 0 ? 1u : 0u;
}

bool ClapPluginInstance::getAudioPort (std::uint32_t index, bool isInput, Clap::AudioPortInfo& info) const
{
    if (index != 0 || processor->getBusCount (isInput) == 0)
        return false;

    auto* bus = processor->getBus (isInput, 0);
    const int channels = bus->getNumberOfChannels();

    info = {};
    info.id = 0;
    copyText (info.name, sizeof (info.name), bus->getName());
    info.flags = Clap::audioPortIsMain;
    info.channelCount = (std::uint32_t) channels;
    info.portType = portTypeFor (channels);
    // Port id 0 is paired with the opposite port for in-place processing whenever that port
    // exists, which matches process writing over its own input.
    info.inPlacePair = processor->getBusCount (! isInput) > 0 ? 0 : Clap::invalidId;
    return true;
}

std::uint32_t ClapPluginInstance::audioPortsConfigCount() const
{
    return (std::uint32_t) portsConfigs.size();
}

bool ClapPluginInstance::getAudioPortsConfig (std::uint32_t index, Clap::AudioPortsConfig& config) const
{
    if (index >= portsConfigs.size())
        return false;

    const auto& entry = portsConfigs[index];
    config = {};
    config.id = entry.id;
    copyText (config.name, sizeof (config.name), entry.name);
    config.inputPortCount = 1;
    config.outputPortCount = 1;
    config.hasMainInput = true;
    config.mainInputChannelCount = (std::uint32_t) entry.channels;
    config.mainInputPortType = portTypeFor (entry.channels);
    config.hasMainOutput = true;
    config.mainOutputChannelCount = (std::uint32_t) entry.channels;
    config.mainOutputPortType = portTypeFor (entry.channels);
    return true;
}

bool ClapPluginInstance::selectAudioPortsConfig (Clap::Id id)
{
    jassert (isMainThread());

    // A layout change is refused while active, because buffers were sized for the current layout
    // in activate.
    if (active)
        return false;

    const auto found = std::find_if (portsConfigs.begin(), portsConfigs.end(), [id] (const PortsConfig& c) { return c.id == id; });

    if (found == portsConfigs.end())
        return false;

    // Any id other than the mono one resolves to stereo; unknown ids were already refused above.
    const auto set = found->channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return processor->setBusesLayout (matchingLayout (set));
}

//==============================================================================
int ClapPluginInstance::findParameterIndex (Clap::Id id) const noexcept
{
    // indexById is sorted by (id, index). Searching with the smallest int finds the first pair for
    // the id, and returns -1 when none matches.
    const auto found = std::lower_bound (indexById.begin(), indexById.end(), std::make_pair (id, std::numeric_limits<int>::min()));
    return found != indexById.end() && found->first == id ? found->second : -1;
}

double ClapPluginInstance::toPlain (int index, float normalised) const
{
    // For ranged parameters the conversion follows their range. With a linear range of -60 to 0, a
    // value of 0.5 becomes -30. Other parameters use 0 to 1 as their plain range.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]))
        return (double) ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));

    return (double) normalised;
}

float ClapPluginInstance::toNormalised (int index, double plain) const
{
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]))
        return juce::jlimit (0.0f, 1.0f, ranged->convertTo0to1 ((float) plain));

    // Plain values from the host are clamped to 0 to 1 even for parameters that have no range.
    return juce::jlimit (0.0f, 1.0f, (float) plain);
}

bool ClapPluginInstance::getParamInfo (std::uint32_t index, Clap::ParamInfo& info) const
{
    if (index >= (std::uint32_t) parameters.size())
        return false;

    auto* parameter = parameters[(int) index];
    info = {};
    info.id = parameterIds[index];

    std::uint32_t flags = 0;

    if (parameter->isAutomatable())
        flags |= Clap::paramIsAutomatable;

    if (parameter->isDiscrete() || parameter->isBoolean())
        flags |= Clap::paramIsStepped;

    // The processor's bypass parameter is also marked stepped, which suits an on/off control.
    if (parameter == processor->getBypassParameter())
        flags |= Clap::paramIsBypass | Clap::paramIsStepped;

    info.flags = flags;
    // The name is asked for at the buffer's length minus the terminator, and copyText truncates
    // anything longer.
    copyText (info.name, sizeof (info.name), parameter->getName ((int) sizeof (info.name) - 1));
    info.minValue = 0.0;
    info.maxValue = 1.0;

    // Ranged parameters report their real range, matching what toPlain and toNormalised convert to
    // and from; the rest report 0 to 1.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
    {
        info.minValue = (double) ranged->getNormalisableRange().start;
        info.maxValue = (double) ranged->getNormalisableRange().end;
    }

    info.defaultValue = toPlain ((int) index, parameter->getDefaultValue());
    return true;
}

bool ClapPluginInstance::getParamValue (Clap::Id id, double& value) const
{
    const int index = findParameterIndex (id);

    if (index < 0)
        return false;

    value = toPlain (index, parameters[index]->getValue());
    return true;
}

bool ClapPluginInstance::paramValueToText (Clap::Id id, double value, char* text, std::uint32_t capacity) const
{
    const int index = findParameterIndex (id);

    if (index < 0 || capacity == 0 || ! std::isfinite (value))
        return false;

    auto* parameter = parameters[index];
    // The parameter formats the normalised form of the host's plain value. A label is appended, so
    // "-3.0" with label "dB" is shown as "-3.0 dB".
    auto shown = parameter->getText (toNormalised (index, value), (int) capacity - 1);
    const auto unit = parameter->getLabel();

    if (unit.isNotEmpty())
        shown << " " << unit;

    copyText (text, capacity, shown);
    return true;
}

bool ClapPluginInstance::paramTextToValue (Clap::Id id, const char* text, double& value) const
{
    const int index = findParameterIndex (id);

    if (index < 0)
        return false;

    auto* parameter = parameters[index];
    auto typed = juce::String::fromUTF8 (text).trim();
    const auto unit = parameter->getLabel();

    // A trailing label is stripped whatever its case, so "-3.0 dB" and "-3.0 DB" both become
    // "-3.0" before being read.
    if (unit.isNotEmpty() && typed.endsWithIgnoreCase (unit))
        typed = typed.dropLastCharacters (unit.length()).trimEnd();

    // The parameter's own reading turns any text into some value; only a text
    // it shows for one of its steps, or a number, is taken.
    if (! parameter->getAllValueStrings().contains (typed, true) && ! isNumberWithOptionalUnit (typed))
        return false;

    // The value the parameter reads from the text is normalised, so it is converted to the plain
    // units the host expects.
    value = toPlain (index, parameter->getValueForText (typed));
    return true;
}

void ClapPluginInstance::flushParams (const Clap::InputEvents* in, const Clap::OutputEvents* out)
{
    // Which thread may call depends on state: the audio thread while active, the main thread
    // otherwise.
    jassert (active ? isAudioThread() : isMainThread());

    if (in != nullptr && in->size != nullptr)
        applyInputEvents (in, 0, in->size (in));

    writeOutputEvents (out);

    // Active, the host flushes from its audio thread.
    if (active)
        reportTailChange();
}

//==============================================================================
void ClapPluginInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Changes that came from the host, or from a state load, are not echoed back. The thread id
    // matches only while applyEvent is running on this thread.
    if (threadApplyingHostValues.load() == juce::Thread::getCurrentThreadId() || loadingState)
        return;

    queueForHost (ClapOutputEventQueue::Kind::value, index, newValue);
}

void ClapPluginInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // Gestures are always queued, even during a state load, so begin and end stay paired.
    queueForHost (ClapOutputEventQueue::Kind::gestureBegin, index, 0.0f);
}

void ClapPluginInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queueForHost (ClapOutputEventQueue::Kind::gestureEnd, index, 0.0f);
}

void ClapPluginInstance::queueForHost (ClapOutputEventQueue::Kind kind, int index, float value)
{
    // When the queue is full the entry is lost, since push returns false and nothing retries it.
    outputEvents.push ({ kind, index, value });

    // From the audio thread the next process call takes them anyway.
    if (hostParams != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        hostParams->requestFlush (&host);
}

void ClapPluginInstance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // The flags are only ever raised here; onMainThread clears them after telling the host.
    latencyChanged = latencyChanged || details.latencyChanged;
    parameterInfoChanged = parameterInfoChanged || details.parameterInfoChanged;
    stateChanged = stateChanged || details.nonParameterStateChanged;

    // Only the first change since the last onMainThread asks the host for a callback, so bursts of
    // changes give one request.
    if (! callbackRequested.exchange (true) && host.requestCallback != nullptr)
        host.requestCallback (&host);
}

//==============================================================================
bool ClapPluginInstance::saveState (const Clap::OutputStream& stream)
{
    jassert (isMainThread());

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    // The blob is written whole; the stream helper's result says whether every byte went out.
    return ClapStreams::writeAll (stream, blob.getData(), blob.getSize());
}

bool ClapPluginInstance::loadState (const Clap::InputStream& stream)
{
    jassert (isMainThread());

    // A stream that fails or runs over leaves the state as it was.
    juce::MemoryBlock blob;

    // Both a failed read and an empty blob are refused before the processor is touched.
    if (! ClapStreams::readAll (stream, blob, maximumStateSize) || blob.isEmpty())
        return false;

    // The host reads the new values back; they are not sent to it as changes.
    loadingState = true;
    // The flag is set only around the restore call, so parameter changes it triggers are
    // suppressed and later ones are not.
    const bool taken = restoreProcessorState (blob);
    loadingState = false;

    if (! taken)
        return false;

    // Values and text are rescanned after a successful load, because the suppressed changes never
    // reached the host.
    if (hostParams != nullptr)
        hostParams->rescan (&host, Clap::paramRescanValues | Clap::paramRescanText);

    return true;
}

bool ClapPluginInstance::restoreProcessorState (const juce::MemoryBlock& blob)
{
    // Our processor says whether it took the blob; another can only be trusted to.
    if (auto* ours = dynamic_cast<PluginProcessor*> (processor.get()))
        return ours->restoreState (blob.getData(), (int) blob.getSize());

    // For other processors a return of true is the only answer available once setStateInformation
    // has been called.
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    return true;
}

std::uint32_t ClapPluginInstance::getLatency() const
{
    // A negative latency from the processor is reported as 0.
    return (std::uint32_t) juce::jmax (0, processor->getLatencySamples());
}

std::uint32_t ClapPluginInstance::getTail() const
{
    const double seconds = processor->getTailLengthSeconds();
    // Before activation the processor's own sample rate is used, so the host can read a tail
    // early.
    const double rate = activeSampleRate > 0.0 ? activeSampleRate : processor->getSampleRate();

    if (! (seconds > 0.0) || ! (rate > 0.0))
        return 0;

    // An endless tail is the largest count the interface holds.
    const double samples = std::ceil (seconds * rate);
    return samples >= (double) std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                          : (std::uint32_t) samples;
}

//==============================================================================
bool ClapPluginInstance::isGuiApiSupported (const char* api, bool isFloating) const
{
    // Floating windows are never offered; only an editor embedded in a host window is created.
    if (api == nullptr || isFloating)
        return false;

   #if JUCE_WINDOWS
    return std::strcmp (api, Clap::windowApiWin32) == 0;
   #elif JUCE_LINUX || JUCE_BSD
    return std::strcmp (api, Clap::windowApiX11) == 0;
   #else
    return false;
   #endif
}

bool ClapPluginInstance::createGui (const char* api, bool isFloating)
{
    jassert (isMainThread());

    // Only one editor exists at a time, so a second createGui fails until destroyGui runs.
    if (editorHolder != nullptr || ! isGuiApiSupported (api, isFloating))
        return false;

    return withMessageThread ([this]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());

        if (editor == nullptr)
            return false;

        editorHolder = std::make_unique<ClapEditorHolder> (std::move (editor));
        // The last scale the host set is applied now, since setGuiScale may have come before the
        // editor existed.
        editorHolder->setHostScale (guiScale);
        // When the editor resizes itself, the host is asked to resize its window. The lambda
        // captures this, and the holder that owns it is reset before this instance goes away.
        editorHolder->onEditorResized = [this] (int width, int height)
        {
            if (hostGui != nullptr)
                hostGui->requestResize (&host, (std::uint32_t) width, (std::uint32_t) height);
        };
        return true;
    });
}

void ClapPluginInstance::destroyGui()
{
    jassert (isMainThread());
    withMessageThread ([this] { editorHolder.reset(); });
}

bool ClapPluginInstance::setGuiScale (double scale)
{
    jassert (isMainThread());

    // Zero, negative, NaN and infinite scales are refused and leave the previous scale in place.
    if (! (scale > 0.0) || ! std::isfinite (scale))
        return false;

    guiScale = (float) scale;

    if (editorHolder != nullptr)
        withMessageThread ([this] { editorHolder->setHostScale (guiScale); });

    return true;
}

bool ClapPluginInstance::getGuiSize (std::uint32_t& width, std::uint32_t& height) const
{
    if (editorHolder == nullptr)
        return false;

    // Sizes are read on the message thread and are in host pixels, which include the scale.
    const auto size = withMessageThread ([this] { return editorHolder->getHostSize(); });
    width = (std::uint32_t) size.getWidth();
    height = (std::uint32_t) size.getHeight();
    return true;
}

bool ClapPluginInstance::canGuiResize() const
{
    return editorHolder != nullptr && withMessageThread ([this] { return editorHolder->getEditor().isResizable(); });
}

bool ClapPluginInstance::getGuiResizeHints (Clap::GuiResizeHints& hints) const
{
    if (editorHolder == nullptr)
        return false;

    return withMessageThread ([this, &hints]
    {
        auto& editor = editorHolder->getEditor();
        const bool resizable = editor.isResizable();
        hints = {};
        hints.canResizeHorizontally = resizable;
        hints.canResizeVertically = resizable;

        const auto* constrainer = editor.getConstrainer();
        const double ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;

        if (resizable && ratio > 0.0)
        {
            hints.preserveAspectRatio = true;

            // The editor's own size where it shows the ratio, else a close fraction.
            const auto w = editor.getWidth(), h = editor.getHeight();

            // A 600×400 editor with ratio 1.5 reports 600:400. For a ratio the editor's size does
            // not show, such as 16/9, the hints report 17778:10000.
            if (h > 0 && std::abs ((double) w / h - ratio) < 1.0e-4)
            {
                hints.aspectRatioWidth = (std::uint32_t) w;
                hints.aspectRatioHeight = (std::uint32_t) h;
            }
            else
            {
                hints.aspectRatioWidth = (std::uint32_t) juce::roundToInt (ratio * 10000.0);
                hints.aspectRatioHeight = 10000;
            }
        }

        return true;
    });
}

bool ClapPluginInstance::adjustGuiSize (std::uint32_t& width, std::uint32_t& height) const
{
    if (editorHolder == nullptr)
        return false;

    // Sizes are capped at 65536 before becoming ints, so very large host requests cannot overflow.
    const auto clampToInt = [] (std::uint32_t v) { return (int) juce::jmin (v, (std::uint32_t) (1 << 16)); };

    const auto adjusted = withMessageThread ([&]
    {
        return editorHolder->adjustHostSize (clampToInt (width), clampToInt (height));
    });

    width = (std::uint32_t) adjusted.getWidth();
    height = (std::uint32_t) adjusted.getHeight();
    // A fixed-size editor still returns its own size through the parameters, but the call answers
    // false.
    return canGuiResize();
}

bool ClapPluginInstance::setGuiSize (std::uint32_t width, std::uint32_t height)
{
    jassert (isMainThread());

    if (editorHolder == nullptr)
        return false;

    return withMessageThread ([&]
    {
        const auto clampToInt = [] (std::uint32_t v) { return (int) juce::jmin (v, (std::uint32_t) (1 << 16)); };

        // A fixed-size editor is not resized. The call then succeeds only if the host asked for
        // the size it already has.
        if (editorHolder->getEditor().isResizable())
            editorHolder->setHostSize (clampToInt (width), clampToInt (height));

        const auto now = editorHolder->getHostSize();
        // Success means the editor ended at exactly the size the host asked for; constraints that
        // changed it report false.
        return now.getWidth() == (int) width && now.getHeight() == (int) height;
    });
}

bool ClapPluginInstance::setGuiParent (const Clap::Window& window)
{
    jassert (isMainThread());

    if (editorHolder == nullptr || window.api == nullptr || ! isGuiApiSupported (window.api, false))
        return false;

   #if JUCE_WINDOWS
    void* nativeParent = window.win32;
   #else
    // An X11 window is an integer id, carried through the pointer that addToDesktop takes.
    void* nativeParent = (void*) (juce::pointer_sized_uint) window.x11;
   #endif

    if (nativeParent == nullptr)
        return false;

    return withMessageThread ([this, nativeParent]
    {
        // The holder is kept hidden while being attached, and becomes visible only when the host
        // calls show.
        editorHolder->setVisible (false);
        editorHolder->addToDesktop (0, nativeParent);
        // Attaching is checked by whether the holder ended up on the desktop.
        return editorHolder->isOnDesktop();
    });
}

bool ClapPluginInstance::showGui (bool shouldBeVisible)
{
    jassert (isMainThread());

    if (editorHolder == nullptr)
        return false;

    // Visibility is set only after an editor exists, and the call reports true then even if the
    // host's window is not yet shown.
    withMessageThread ([this, shouldBeVisible] { editorHolder->setVisible (shouldBeVisible); });
    return true;
}
