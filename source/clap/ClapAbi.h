/*
 * Mirrors the C records that a CLAP host and plug-in pass across a shared-library boundary, so
 * both sides must agree on their layout and calling convention. Control runs from the exported
 * PluginEntry to a PluginFactory, which creates Plugin records; each side then asks the other for
 * extension records by the id strings below, and a null answer means that extension is absent.
 * Apart from the entry record's functions, each function pointer takes the Plugin, Host, factory,
 * event list or stream it is called on as its first argument. This is how the callee reaches its
 * own state through pluginData, hostData or context.
 */
#pragma once

// Declarations of the part of the CLAP 1.x binary interface that our adapter
// and our test host use: plain C-layout records of data and function pointers,
// with the identifiers and constants a CLAP host and plug-in exchange. Only what
// we use is declared. Field order and types are the binary interface; names are
// ours.

#include <cstdint>

#if defined(_WIN32) && ! defined(_WIN64)
 // A 32-bit Windows compiler can be set to another default convention, so __cdecl is fixed to keep
 // these pointers callable across builds; other targets have a single convention and need no
 // marker.
 #define KESTROVA_CLAP_CALL __cdecl
#else
 #define KESTROVA_CLAP_CALL
#endif

namespace Clap
{
    using Id = std::uint32_t;
    // All bits set marks an absent id, such as the inPlacePair of a port that has no partner, so a
    // real id must never take this value.
    constexpr Id invalidId = 0xffffffffu;

    // The capacity of the fixed name buffers includes the terminating zero, so a name holds at
    // most 255 characters.
    constexpr std::uint32_t nameSize = 256;
    // Sizes ParamInfo::module, which is zero-terminated in the same way.
    constexpr std::uint32_t pathSize = 1024;

    //==============================================================================
    struct Version
    {
        std::uint32_t major;
        std::uint32_t minor;
        std::uint32_t revision;
    };

    // The interface version these declarations describe.
    constexpr Version ourVersion { 1, 2, 2 };

    // Every 1.x peer speaks a compatible interface; 0.x was a pre-release.
    constexpr bool isCompatible (const Version& v) noexcept { return v.major >= 1; }

    //==============================================================================
    struct Host;
    struct Plugin;
    struct PluginFactory;
    struct PluginDescriptor;

    // The host calls init once with the library's path before any getFactory call, and calls
    // deinit once after every plug-in is destroyed; getFactory returns null for an id it doesn't
    // offer.
    struct PluginEntry
    {
        Version clapVersion;
        bool (KESTROVA_CLAP_CALL* init) (const char* pluginPath);
        void (KESTROVA_CLAP_CALL* deinit)();
        const void* (KESTROVA_CLAP_CALL* getFactory) (const char* factoryId);
    };

    // The entry record's exported symbol name.
    constexpr const char* entrySymbol = "clap_entry";

    // The id passed to getFactory; the pointer returned for it is a PluginFactory.
    constexpr const char* pluginFactoryId = "clap.plugin-factory";

    // The id field is the string that createPlugin later receives as pluginId to select this
    // descriptor.
    struct PluginDescriptor
    {
        Version clapVersion;
        const char* id;
        const char* name;
        const char* vendor;
        const char* url;
        const char* manualUrl;
        const char* supportUrl;
        const char* version;
        const char* description;
        const char* const* features; // null-terminated
    };

    // Indices run from 0 to getPluginCount() - 1. createPlugin returns null for an unknown id, and
    // a Plugin it does return needs init before any other call.
    struct PluginFactory
    {
        std::uint32_t (KESTROVA_CLAP_CALL* getPluginCount) (const PluginFactory*);
        const PluginDescriptor* (KESTROVA_CLAP_CALL* getPluginDescriptor) (const PluginFactory*, std::uint32_t index);
        const Plugin* (KESTROVA_CLAP_CALL* createPlugin) (const PluginFactory*, const Host*, const char* pluginId);
    };

    // Handed to createPlugin and passed back as the first argument of every host call.
    // requestCallback asks for a later onMainThread call, requestProcess asks for processing to
    // resume, and requestRestart asks for a deactivate and activate.
    struct Host
    {
        Version clapVersion;
        void* hostData;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;
        const void* (KESTROVA_CLAP_CALL* getExtension) (const Host*, const char* extensionId);
        void (KESTROVA_CLAP_CALL* requestRestart) (const Host*);
        void (KESTROVA_CLAP_CALL* requestProcess) (const Host*);
        void (KESTROVA_CLAP_CALL* requestCallback) (const Host*);
    };

    //==============================================================================
    // Events
    constexpr std::uint16_t coreEventSpace = 0;

    // Only the parameter events are declared here; other type values belong to kinds these
    // declarations leave out.
    enum EventType : std::uint16_t
    {
        eventParamValue = 5,
        eventParamMod = 6,
        eventParamGestureBegin = 7,
        eventParamGestureEnd = 8,
    };

    // eventIsLive marks a change the user is making right now; eventDontRecord asks the host to
    // keep the change out of automation.
    enum EventFlags : std::uint32_t
    {
        eventIsLive = 1u << 0,
        eventDontRecord = 1u << 1,
    };

    // A reader checks that spaceId is coreEventSpace and checks type before casting the header to
    // EventParamValue or EventParamGesture, since both records begin with it.
    struct EventHeader
    {
        std::uint32_t size; // the whole event's size in bytes, header included
        std::uint32_t time; // sample offset within the block
        std::uint16_t spaceId;
        std::uint16_t type;
        std::uint32_t flags;
    };

    // cookie is the value that ParamInfo gave for this paramId, or null. noteId, portIndex,
    // channel and key are -1 when a change applies to the whole plug-in rather than to one note.
    struct EventParamValue
    {
        EventHeader header;
        Id paramId;
        void* cookie;
        std::int32_t noteId;
        std::int16_t portIndex;
        std::int16_t channel;
        std::int16_t key;
        // A plain value within the parameter's minValue..maxValue range, not normalised to 0..1.
        double value;
    };

    // The begin and end of a user gesture on paramId share this record; only header.type tells
    // them apart.
    struct EventParamGesture
    {
        EventHeader header;
        Id paramId;
    };

    // Events arrive sorted by time, and get takes indices from 0 to size() - 1.
    struct InputEvents
    {
        void* context;
        std::uint32_t (KESTROVA_CLAP_CALL* size) (const InputEvents*);
        const EventHeader* (KESTROVA_CLAP_CALL* get) (const InputEvents*, std::uint32_t index);
    };

    // tryPush returns false when the host can't take the event.
    struct OutputEvents
    {
        void* context;
        bool (KESTROVA_CLAP_CALL* tryPush) (const OutputEvents*, const EventHeader*);
    };

    //==============================================================================
    // Processing
    struct AudioBuffer
    {
        // Only one of data32 and data64 is filled, as the port's sample size decides; each points
        // to channelCount channel pointers.
        float** data32;
        double** data64;
        std::uint32_t channelCount;
        std::uint32_t latency;
        // Bit i set means channel i holds the same value in every frame of the block; channels
        // past 63 have no bit.
        std::uint64_t constantMask;
    };

    struct EventTransport; // not used by us: only passed by pointer

    // One block: every buffer holds framesCount frames, and event times fall in 0..framesCount -
    // 1. steadyTime is -1 when the host keeps no running frame counter.
    struct Process
    {
        std::int64_t steadyTime;
        std::uint32_t framesCount;
        const EventTransport* transport;
        const AudioBuffer* audioInputs;
        AudioBuffer* audioOutputs;
        std::uint32_t audioInputsCount;
        std::uint32_t audioOutputsCount;
        const InputEvents* inEvents;
        const OutputEvents* outEvents;
    };

    // processError marks the output as invalid. processContinueIfNotQuiet and processTail let the
    // host put the plug-in to sleep once its output is quiet or its tail has passed; processSleep
    // asks for sleep at once.
    enum ProcessStatus : std::int32_t
    {
        processError = 0,
        processContinue = 1,
        processContinueIfNotQuiet = 2,
        processTail = 3,
        processSleep = 4,
    };

    // Lifecycle on the plug-in side: init once after createPlugin, then activate and deactivate in
    // pairs, with startProcessing, process and stopProcessing only between them on the audio
    // thread, and destroy last.
    struct Plugin
    {
        const PluginDescriptor* descriptor;
        void* pluginData;
        bool (KESTROVA_CLAP_CALL* init) (const Plugin*);
        void (KESTROVA_CLAP_CALL* destroy) (const Plugin*);
        // minFrames and maxFrames bound framesCount in every later process call, so buffers can be
        // sized here instead of on the audio thread.
        bool (KESTROVA_CLAP_CALL* activate) (const Plugin*, double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
        void (KESTROVA_CLAP_CALL* deactivate) (const Plugin*);
        bool (KESTROVA_CLAP_CALL* startProcessing) (const Plugin*);
        void (KESTROVA_CLAP_CALL* stopProcessing) (const Plugin*);
        void (KESTROVA_CLAP_CALL* reset) (const Plugin*);
        std::int32_t (KESTROVA_CLAP_CALL* process) (const Plugin*, const Process*);
        const void* (KESTROVA_CLAP_CALL* getExtension) (const Plugin*, const char* extensionId);
        // Runs on the main thread after the plug-in has called the host's requestCallback.
        void (KESTROVA_CLAP_CALL* onMainThread) (const Plugin*);
    };

    //==============================================================================
    // Extension "clap.audio-ports"
    constexpr const char* audioPortsExtension = "clap.audio-ports";
    // Values for AudioPortInfo::portType and for a config's port types; a port with another layout
    // carries another string.
    constexpr const char* portMono = "mono";
    constexpr const char* portStereo = "stereo";

    // Bits for AudioPortInfo::flags. audioPortRequiresCommonSampleSize means every port must then
    // use the same sample size.
    enum AudioPortFlags : std::uint32_t
    {
        audioPortIsMain = 1u << 0,
        audioPortSupports64Bits = 1u << 1,
        audioPortPrefers64Bits = 1u << 2,
        audioPortRequiresCommonSampleSize = 1u << 3,
    };

    // Flags for HostAudioPorts::rescan, each checked first through isRescanFlagSupported;
    // audioPortsRescanList needs the plug-in to be deactivated.
    enum AudioPortsRescanFlags : std::uint32_t
    {
        audioPortsRescanNames = 1u << 0,
        audioPortsRescanFlags = 1u << 1,
        audioPortsRescanChannelCount = 1u << 2,
        audioPortsRescanPortType = 1u << 3,
        audioPortsRescanInPlacePair = 1u << 4,
        audioPortsRescanList = 1u << 5,
    };

    // inPlacePair names the port of the other direction that may share this port's buffers, or
    // invalidId when there is none; id stays stable, unlike the index passed to get.
    struct AudioPortInfo
    {
        Id id;
        char name[nameSize];
        std::uint32_t flags;
        std::uint32_t channelCount;
        const char* portType;
        Id inPlacePair;
    };

    struct PluginAudioPorts
    {
        std::uint32_t (KESTROVA_CLAP_CALL* count) (const Plugin*, bool isInput);
        bool (KESTROVA_CLAP_CALL* get) (const Plugin*, std::uint32_t index, bool isInput, AudioPortInfo* info);
    };

    struct HostAudioPorts
    {
        bool (KESTROVA_CLAP_CALL* isRescanFlagSupported) (const Host*, std::uint32_t flag);
        void (KESTROVA_CLAP_CALL* rescan) (const Host*, std::uint32_t flags);
    };

    //==============================================================================
    // Extension "clap.audio-ports-config"
    constexpr const char* audioPortsConfigExtension = "clap.audio-ports-config";

    // One selectable layout; when hasMainInput is false, mainInputChannelCount and
    // mainInputPortType carry nothing, and the same holds for the output fields.
    struct AudioPortsConfig
    {
        Id id;
        char name[nameSize];
        std::uint32_t inputPortCount;
        std::uint32_t outputPortCount;
        bool hasMainInput;
        std::uint32_t mainInputChannelCount;
        const char* mainInputPortType;
        bool hasMainOutput;
        std::uint32_t mainOutputChannelCount;
        const char* mainOutputPortType;
    };

    struct PluginAudioPortsConfig
    {
        std::uint32_t (KESTROVA_CLAP_CALL* count) (const Plugin*);
        bool (KESTROVA_CLAP_CALL* get) (const Plugin*, std::uint32_t index, AudioPortsConfig* config);
        // Called only while the plug-in is deactivated; a true result changes what
        // PluginAudioPorts reports afterwards.
        bool (KESTROVA_CLAP_CALL* select) (const Plugin*, Id configId);
    };

    //==============================================================================
    // Extension "clap.params"
    constexpr const char* paramsExtension = "clap.params";

    // paramIsEnum needs paramIsStepped as well; paramRequiresProcess tells the host that a change
    // only takes effect once it reaches process or flush.
    enum ParamInfoFlags : std::uint32_t
    {
        paramIsStepped = 1u << 0,
        paramIsPeriodic = 1u << 1,
        paramIsHidden = 1u << 2,
        paramIsReadonly = 1u << 3,
        paramIsBypass = 1u << 4,
        paramIsAutomatable = 1u << 5,
        paramRequiresProcess = 1u << 15,
        paramIsEnum = 1u << 16,
    };

    // paramRescanAll alone requires the plug-in to be deactivated; the other flags can be used
    // while it is active.
    enum ParamRescanFlags : std::uint32_t
    {
        paramRescanValues = 1u << 0,
        paramRescanText = 1u << 1,
        paramRescanInfo = 1u << 2,
        paramRescanAll = 1u << 3,
    };

    // module is a '/'-separated group path for display and may be empty; cookie comes back in
    // every EventParamValue for this id.
    struct ParamInfo
    {
        Id id;
        std::uint32_t flags;
        void* cookie;
        char name[nameSize];
        char module[pathSize];
        double minValue;
        double maxValue;
        double defaultValue;
    };

    // count and getInfo work by index, while getValue and the text pair work by id; valueToText
    // writes at most capacity bytes, terminating zero included.
    struct PluginParams
    {
        std::uint32_t (KESTROVA_CLAP_CALL* count) (const Plugin*);
        bool (KESTROVA_CLAP_CALL* getInfo) (const Plugin*, std::uint32_t index, ParamInfo* info);
        bool (KESTROVA_CLAP_CALL* getValue) (const Plugin*, Id paramId, double* value);
        bool (KESTROVA_CLAP_CALL* valueToText) (const Plugin*, Id paramId, double value, char* text, std::uint32_t capacity);
        bool (KESTROVA_CLAP_CALL* textToValue) (const Plugin*, Id paramId, const char* text, double* value);
        // Handles parameter events while process isn't running, so that changes made between
        // blocks are still applied.
        void (KESTROVA_CLAP_CALL* flush) (const Plugin*, const InputEvents*, const OutputEvents*);
    };

    // requestFlush asks the host to call flush or process soon; clear tells the host to drop what
    // it holds for paramId.
    struct HostParams
    {
        void (KESTROVA_CLAP_CALL* rescan) (const Host*, std::uint32_t flags);
        void (KESTROVA_CLAP_CALL* clear) (const Host*, Id paramId, std::uint32_t flags);
        void (KESTROVA_CLAP_CALL* requestFlush) (const Host*);
    };

    //==============================================================================
    // Extension "clap.state"
    constexpr const char* stateExtension = "clap.state";

    // read may return fewer bytes than asked before the end, so a reader loops until it gets 0 or
    // a negative value.
    struct InputStream
    {
        void* context;
        // Bytes read, 0 at the end, negative on error.
        std::int64_t (KESTROVA_CLAP_CALL* read) (const InputStream*, void* buffer, std::uint64_t size);
    };

    // write may also take fewer bytes than offered, so a writer repeats with the remaining bytes.
    struct OutputStream
    {
        void* context;
        // Bytes written, negative on error.
        std::int64_t (KESTROVA_CLAP_CALL* write) (const OutputStream*, const void* buffer, std::uint64_t size);
    };

    struct PluginState
    {
        bool (KESTROVA_CLAP_CALL* save) (const Plugin*, const OutputStream*);
        bool (KESTROVA_CLAP_CALL* load) (const Plugin*, const InputStream*);
    };

    // markDirty tells the host that the state changed outside any parameter change, so the project
    // needs saving.
    struct HostState
    {
        void (KESTROVA_CLAP_CALL* markDirty) (const Host*);
    };

    //==============================================================================
    // Extensions "clap.latency" and "clap.tail": the same shape.
    constexpr const char* latencyExtension = "clap.latency";
    // Both report a count of frames: latency is how far the output lags the input, and tail is how
    // long the output continues after the input falls silent.
    constexpr const char* tailExtension = "clap.tail";

    struct PluginSampleCount
    {
        std::uint32_t (KESTROVA_CLAP_CALL* get) (const Plugin*);
    };

    // The host side of either extension: changed asks the host to read the count again.
    struct HostChangeNotice
    {
        void (KESTROVA_CLAP_CALL* changed) (const Host*);
    };

    //==============================================================================
    // Extension "clap.gui"
    constexpr const char* guiExtension = "clap.gui";
    // Values for Window::api; the value decides which union member is set.
    constexpr const char* windowApiWin32 = "win32";
    constexpr const char* windowApiX11 = "x11";

    // Only the member named by api is valid: x11 holds a window id, win32 holds an HWND and cocoa
    // holds an NSView pointer.
    struct Window
    {
        const char* api;
        union
        {
            void* cocoa;
            unsigned long x11;
            void* win32;
            void* ptr;
        };
    };

    // The two aspect fields matter only when preserveAspectRatio is true.
    struct GuiResizeHints
    {
        bool canResizeHorizontally;
        bool canResizeVertically;
        bool preserveAspectRatio;
        std::uint32_t aspectRatioWidth;
        std::uint32_t aspectRatioHeight;
    };

    // With isFloating false, create embeds the GUI in the parent that setParent gives later.
    // adjustSize rewrites width and height in place to the nearest size the plug-in accepts, which
    // setSize can then take.
    struct PluginGui
    {
        bool (KESTROVA_CLAP_CALL* isApiSupported) (const Plugin*, const char* api, bool isFloating);
        bool (KESTROVA_CLAP_CALL* getPreferredApi) (const Plugin*, const char** api, bool* isFloating);
        bool (KESTROVA_CLAP_CALL* create) (const Plugin*, const char* api, bool isFloating);
        void (KESTROVA_CLAP_CALL* destroy) (const Plugin*);
        bool (KESTROVA_CLAP_CALL* setScale) (const Plugin*, double scale);
        bool (KESTROVA_CLAP_CALL* getSize) (const Plugin*, std::uint32_t* width, std::uint32_t* height);
        bool (KESTROVA_CLAP_CALL* canResize) (const Plugin*);
        bool (KESTROVA_CLAP_CALL* getResizeHints) (const Plugin*, GuiResizeHints* hints);
        bool (KESTROVA_CLAP_CALL* adjustSize) (const Plugin*, std::uint32_t* width, std::uint32_t* height);
        bool (KESTROVA_CLAP_CALL* setSize) (const Plugin*, std::uint32_t width, std::uint32_t height);
        bool (KESTROVA_CLAP_CALL* setParent) (const Plugin*, const Window* window);
        bool (KESTROVA_CLAP_CALL* setTransient) (const Plugin*, const Window* window);
        void (KESTROVA_CLAP_CALL* suggestTitle) (const Plugin*, const char* title);
        bool (KESTROVA_CLAP_CALL* show) (const Plugin*);
        bool (KESTROVA_CLAP_CALL* hide) (const Plugin*);
    };

    // requestResize returns false when refused. closed reports a floating window that the user
    // closed, and wasDestroyed says whether the GUI itself is gone.
    struct HostGui
    {
        void (KESTROVA_CLAP_CALL* resizeHintsChanged) (const Host*);
        bool (KESTROVA_CLAP_CALL* requestResize) (const Host*, std::uint32_t width, std::uint32_t height);
        bool (KESTROVA_CLAP_CALL* requestShow) (const Host*);
        bool (KESTROVA_CLAP_CALL* requestHide) (const Host*);
        void (KESTROVA_CLAP_CALL* closed) (const Host*, bool wasDestroyed);
    };

    //==============================================================================
    // Extension "clap.timer-support"
    constexpr const char* timerSupportExtension = "clap.timer-support";

    // onTimer receives the id that registerTimer wrote, so one plug-in can tell several timers
    // apart.
    struct PluginTimerSupport
    {
        void (KESTROVA_CLAP_CALL* onTimer) (const Plugin*, Id timerId);
    };

    // registerTimer writes the new id through timerId.
    struct HostTimerSupport
    {
        bool (KESTROVA_CLAP_CALL* registerTimer) (const Host*, std::uint32_t periodMs, Id* timerId);
        bool (KESTROVA_CLAP_CALL* unregisterTimer) (const Host*, Id timerId);
    };

    //==============================================================================
    // Extension "clap.posix-fd-support"
    constexpr const char* posixFdSupportExtension = "clap.posix-fd-support";

    // Bits used both when registering an fd and in what onFd reports; fdRead means data is ready
    // to read.
    enum PosixFdFlags : std::uint32_t
    {
        fdRead = 1u << 0,
        fdWrite = 1u << 1,
        fdError = 1u << 2,
    };

    struct PluginPosixFdSupport
    {
        void (KESTROVA_CLAP_CALL* onFd) (const Plugin*, int fd, std::uint32_t flags);
    };

    // modifyFd changes the flags of an fd that is already registered; onFd is called for an fd
    // only after registerFd has succeeded.
    struct HostPosixFdSupport
    {
        bool (KESTROVA_CLAP_CALL* registerFd) (const Host*, int fd, std::uint32_t flags);
        bool (KESTROVA_CLAP_CALL* modifyFd) (const Host*, int fd, std::uint32_t flags);
        bool (KESTROVA_CLAP_CALL* unregisterFd) (const Host*, int fd);
    };

    //==============================================================================
    // Extension "clap.thread-check"
    constexpr const char* threadCheckExtension = "clap.thread-check";

    // Lets the plug-in ask which thread it is on, as the host sees it.
    struct HostThreadCheck
    {
        bool (KESTROVA_CLAP_CALL* isMainThread) (const Host*);
        bool (KESTROVA_CLAP_CALL* isAudioThread) (const Host*);
    };

    //==============================================================================
    // Plug-in features the adapter's descriptors use.
    constexpr const char* featureAudioEffect = "audio-effect";
    // featureStereo and featureMono name the channel layout that a descriptor lists alongside its
    // effect kind.
    constexpr const char* featureReverb = "reverb";
    constexpr const char* featureStereo = "stereo";
    constexpr const char* featureMono = "mono";
} // namespace Clap
