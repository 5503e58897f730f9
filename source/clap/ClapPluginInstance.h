/*
 * Exposes a juce::AudioProcessor to a CLAP host as one plug-in object. The embedded Clap::Plugin
 * carries a pointer back to the instance, which `from` recovers in each static entry point before
 * calling the matching member. Host extension tables are looked up through hostExtension and kept
 * as nullable pointers. Parameter, gesture and state notifications from the processor arrive
 * through the private listener overrides and go into outputEvents. Work that must run on the main
 * thread is requested through atomic flags that other threads set.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ClapAbi.h"
#include "ClapEditorHolder.h"
#include "ClapMessageLoop.h"
#include "ClapOutputEventQueue.h"

// One CLAP plug-in object around the juce::AudioProcessor that
// createPluginFilter returns. The host sees the processor's main buses, its
// parameters (in their plain ranges), its state blob and its editor.
class ClapPluginInstance : private juce::AudioProcessorListener
{
public:
    using ProcessorFactory = std::function<juce::AudioProcessor*()>;

    // The processor comes from createProcessor when the host calls init.
    ClapPluginInstance (const Clap::Host& host, const Clap::PluginDescriptor& descriptor, ProcessorFactory createProcessor);
    ~ClapPluginInstance() override;

    // Points into this object, so it stays valid only as long as the instance does.
    const Clap::Plugin* getClapPlugin() const noexcept { return &plugin; }

private:
    // Assumes pluginData holds this instance's address; any other value makes the cast undefined.
    static ClapPluginInstance& from (const Clap::Plugin* p) { return *static_cast<ClapPluginInstance*> (p->pluginData); }

    // The plug-in's entry points.
    bool init();
    // maxFrames is the largest block the host promises per process call, which bounds the
    // audio-thread buffers sized here.
    bool activate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    // Returns a CLAP process status code rather than a bool, so the host can tell, for example, an
    // error from a normal block.
    std::int32_t process (const Clap::Process& process);
    const void* getExtension (const char* id) const;
    void onMainThread();

    // Audio ports and their configurations.
    std::uint32_t audioPortCount (bool isInput) const;
    bool getAudioPort (std::uint32_t index, bool isInput, Clap::AudioPortInfo& info) const;
    std::uint32_t audioPortsConfigCount() const;
    bool getAudioPortsConfig (std::uint32_t index, Clap::AudioPortsConfig& config) const;
    bool selectAudioPortsConfig (Clap::Id id);

    // Parameters.
    bool getParamInfo (std::uint32_t index, Clap::ParamInfo& info) const;
    bool getParamValue (Clap::Id id, double& value) const;
    bool paramValueToText (Clap::Id id, double value, char* text, std::uint32_t capacity) const;
    bool paramTextToValue (Clap::Id id, const char* text, double& value) const;
    void flushParams (const Clap::InputEvents* in, const Clap::OutputEvents* out);

    // State, latency and tail.
    bool saveState (const Clap::OutputStream& stream);
    bool loadState (const Clap::InputStream& stream);
    bool restoreProcessorState (const juce::MemoryBlock& blob);
    std::uint32_t getLatency() const;
    std::uint32_t getTail() const;

    // Editor.
    bool isGuiApiSupported (const char* api, bool isFloating) const;
    bool createGui (const char* api, bool isFloating);
    void destroyGui();
    bool setGuiScale (double scale);
    bool getGuiSize (std::uint32_t& width, std::uint32_t& height) const;
    bool canGuiResize() const;
    bool getGuiResizeHints (Clap::GuiResizeHints& hints) const;
    bool adjustGuiSize (std::uint32_t& width, std::uint32_t& height) const;
    bool setGuiSize (std::uint32_t width, std::uint32_t height);
    bool setGuiParent (const Clap::Window& window);
    bool showGui (bool shouldBeVisible);

    // Helpers.
    int findParameterIndex (Clap::Id id) const noexcept;
    double toPlain (int index, float normalised) const;
    float toNormalised (int index, double plain) const;
    void applyInputEvents (const Clap::InputEvents* in, std::uint32_t first, std::uint32_t end);
    void applyEvent (const Clap::EventHeader& event);
    void writeOutputEvents (const Clap::OutputEvents* out);
    void processSpan (int channels, std::uint32_t start, std::uint32_t length);
    void reportTailChange() noexcept;

    // Called by the processor whenever one of its parameters changes; private inheritance keeps
    // these overrides out of the public interface.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    // Shared path by which the listener callbacks queue value and gesture events for the host.
    void queueForHost (ClapOutputEventQueue::Kind kind, int index, float value);

    bool isMainThread() const;
    bool isAudioThread() const;

    template <typename Function>
    auto withMessageThread (Function&& function) const;

    template <typename Extension>
    const Extension* hostExtension (const char* id) const
    {
        // Gives null when the host has no getExtension at all; otherwise the cast assumes the host
        // returns the struct type that matches id.
        return host.getExtension != nullptr ? static_cast<const Extension*> (host.getExtension (&host, id)) : nullptr;
    }

    // Held by reference, so the host object must outlive this instance.
    const Clap::Host& host;
    ProcessorFactory processorFactory;
    Clap::Plugin plugin {};

    // Each stays null until looked up, and also when the host does not provide that extension.
    const Clap::HostParams* hostParams = nullptr;
    const Clap::HostState* hostState = nullptr;
    const Clap::HostChangeNotice* hostLatency = nullptr;
    const Clap::HostChangeNotice* hostTail = nullptr;
    const Clap::HostGui* hostGui = nullptr;
    const Clap::HostThreadCheck* hostThreadCheck = nullptr;
    const Clap::HostAudioPorts* hostAudioPorts = nullptr;

    // Created in init and released in this order's reverse in the destructor.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
    std::unique_ptr<juce::SharedResourcePointer<ClapMessageLoop>> messageLoop;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapEditorHolder> editorHolder;

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<Clap::Id> parameterIds;
    std::vector<std::pair<Clap::Id, int>> indexById; // sorted by id

    // The name is a raw pointer, so whatever it points at must outlive portsConfigs.
    struct PortsConfig { Clap::Id id; const char* name; int channels; };
    std::vector<PortsConfig> portsConfigs;

    // Audio-thread state, sized in activate.
    bool active = false;
    std::uint32_t maxFrames = 0;
    double activeSampleRate = 0.0;
    std::vector<float*> channelPointers;
    juce::AudioBuffer<float> spanBuffer;
    juce::MidiBuffer midi;

    ClapOutputEventQueue outputEvents;

    // The thread applying host values right now: its changes are not echoed.
    std::atomic<juce::Thread::ThreadID> threadApplyingHostValues { nullptr };
    // Atomic because it is read from threads other than the one loading state.
    std::atomic<bool> loadingState { false };

    // Main-thread work asked for from other threads.
    std::atomic<bool> callbackRequested { false };
    std::atomic<bool> latencyChanged { false };
    std::atomic<bool> parameterInfoChanged { false };
    std::atomic<bool> stateChanged { false };

    // The tail the host last heard of; the audio thread's once active.
    std::uint32_t reportedTail = 0;

    // Starts at 1.0, meaning no scaling until the host sets a scale.
    float guiScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapPluginInstance)
};
