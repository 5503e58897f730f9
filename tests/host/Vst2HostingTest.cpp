/*
 * Tests the VST2 build the way a host drives it: load the library with the system loader, call
 * VSTPluginMain with a minimal host callback, then work through the effect's dispatcher,
 * getParameter and setParameter, and processReplacing. The fixture opens the effect in SetUp and
 * closes and unloads it in TearDown. Tests follow host order: sample rate, block size, and mains
 * on before processing, then mains off afterwards. Tests that are compiled in watch the library's
 * address range with AllocationCounter and run a fixed plan of block sizes and parameter changes.
 * The unload test calls TearDown and SetUp itself to cycle the module twenty times.
 */
#include <gtest/gtest.h>

#include <pluginterfaces/fst/fst.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include "LoadedModule.h"

#include <cstring>
#include <string>
#include <vector>

#if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
 #include "AllocationCounter.h"
 #include "HostBlockPlan.h"
#endif

// Loads the VST2 library the way a host does: the system's library loader, the
// VSTPluginMain entry with a host callback, then the effect's dispatcher.
namespace
{
    using EntryPoint = AEffect* (*) (audioMasterCallback);

    // Answers the version query with kVstVersion and every other opcode with 0.
    t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
    {
        if (opcode == audioMasterVersion)
            return kVstVersion;

        return 0;
    }

    class Vst2Hosting : public ::testing::Test
    {
    protected:
        // A failed assertion returns from SetUp early, leaving library or effect null, which is
        // why TearDown checks both.
        void SetUp() override
        {
           #if defined(_WIN32)
            library = ::LoadLibraryA (KESTROVA_VST2_LIBRARY);
            ASSERT_NE (library, nullptr) << "LoadLibrary failed with error " << ::GetLastError();

            auto entry = reinterpret_cast<EntryPoint> (::GetProcAddress (library, "VSTPluginMain"));
           #else
            library = ::dlopen (KESTROVA_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE (library, nullptr) << ::dlerror();

            auto entry = reinterpret_cast<EntryPoint> (::dlsym (library, "VSTPluginMain"));
           #endif
            ASSERT_NE (entry, nullptr) << "no VSTPluginMain";

            // effOpen is sent at once, so every test starts from an opened effect.
            effect = entry (hostCallback);
            ASSERT_NE (effect, nullptr);
            dispatch (effOpen);
        }

        void TearDown() override
        {
            // The effect must be closed before its library is unloaded, because the dispatcher's
            // code lives in that library.
            if (effect != nullptr)
                dispatch (effClose);

            if (library != nullptr)
            {
               #if defined(_WIN32)
                ::FreeLibrary (library);
               #else
                ::dlclose (library);
               #endif
            }

            // Clearing both makes a second TearDown harmless, for example gtest's own call after
            // the unload test has already torn down.
            effect = nullptr;
            library = nullptr;
        }

        t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        // The zeroed 256-byte buffer means the result is empty if the plug-in writes nothing, and
        // it ends at the first NUL.
        std::string text (int opcode, int index = 0)
        {
            char buffer[256] = {};
            dispatch (opcode, index, 0, buffer);
            return buffer;
        }

       #if defined(_WIN32)
        HMODULE library = nullptr;
       #else
        void* library = nullptr;
       #endif
        AEffect* effect = nullptr;
    };
}

TEST_F (Vst2Hosting, AnnouncesTheEffect)
{
    EXPECT_EQ (effect->magic, 0x56737450); // 'VstP'
    EXPECT_EQ (text (effGetEffectName), "Kestrova");
    EXPECT_EQ (text (effGetVendorString), "Orvandt");
    EXPECT_EQ (effect->uniqueID, ('K' << 24) | ('S' << 16) | ('T' << 8) | 'V');
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->numPrograms, 1);
}

TEST_F (Vst2Hosting, ListsTheEightParameters)
{
    ASSERT_EQ (effect->numParams, 8);

    const char* expected[] = { "Input", "Pre-Delay", "Size", "Density", "Decay", "Mix", "Output", "Bypass" };
    for (int i = 0; i < 8; ++i)
    {
        // VST2 parameter names are short: compare the leading characters.
        const auto name = text (effGetParamName, i);
        // rfind(name, 0) == 0 holds when the expected name starts with the reported one, so a
        // truncated name such as "Pre-" still passes. An empty name would also pass, which is why
        // the next check exists.
        EXPECT_EQ (std::string (expected[i]).rfind (name, 0), 0u) << "parameter " << i << " is " << name;
        EXPECT_FALSE (name.empty());
    }

    // Defaults as a host reads them, normalised.
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 1.0f / 1.5f);
    // Bypass is off by default.
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 7), 0.0f);
}

TEST_F (Vst2Hosting, ProcessesStereoInPlaceOfTheHost)
{
    dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (effSetBlockSize, 0, 256);
    dispatch (effMainsChanged, 0, 1);

    float left[256] = {}, right[256] = {}, outLeft[256] = {}, outRight[256] = {};
    float* inputs[] = { left, right };
    float* outputs[] = { outLeft, outRight };
    // The input is all zeros, and the effect's output for that input must be silence.
    effect->processReplacing (effect, inputs, outputs, 256);

    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (outLeft[i], 0.0f);

    dispatch (effMainsChanged, 0, 0);
}

namespace
{
    // A one-speaker or two-speaker arrangement as a host passes it.
    struct Arrangement
    {
        explicit Arrangement (int channels)
        {
            get()->type = channels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
            get()->numChannels = channels;
        }

        t_fstSpeakerArrangement* get() { return reinterpret_cast<t_fstSpeakerArrangement*> (storage); }

        // Room for the arrangement header plus two extra speaker entries, so a stereo arrangement
        // fits; the storage is zero-initialised.
        alignas (t_fstSpeakerArrangement) unsigned char storage[sizeof (t_fstSpeakerArrangement)
                                                                + 2 * sizeof (t_fstSpeakerProperties)] {};
    };
}

#if KESTROVA_COUNTS_PLUGIN_ALLOCATIONS
TEST_F (Vst2Hosting, AllocationCounterSeesThePluginsOwnAllocations)
{
    // dlsym on the fixture's own handle yields an address inside the plug-in library.
    ASSERT_TRUE (AllocationCounter::watchModuleHolding (::dlsym (library, "VSTPluginMain")));

    void* chunk = nullptr;
    // effGetChunk sets chunk to point at data the plug-in builds, which makes it allocate.
    const auto counts = AllocationCounter::count ([&] { dispatch (effGetChunk, 0, 0, &chunk); });
    EXPECT_NE (chunk, nullptr);
    EXPECT_GT (counts.pluginAllocations, 0);
}

TEST_F (Vst2Hosting, ProcessAndHostParameterChangesNeitherAllocateNorFree)
{
    ASSERT_TRUE (AllocationCounter::watchModuleHolding (::dlsym (library, "VSTPluginMain")));

    constexpr int maximumFrames = 4096;

    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels == 2 ? "stereo" : "mono");
        // Mains go off before the arrangement changes; the plug-in answers 1 when it accepts the
        // arrangement.
        dispatch (effMainsChanged, 0, 0);
        Arrangement in (channels), out (channels);
        ASSERT_EQ (dispatch (effSetSpeakerArrangement, 0, (t_fstPtrInt) in.get(), out.get()), 1);
        dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch (effSetBlockSize, 0, maximumFrames);
        dispatch (effMainsChanged, 0, 1);

        std::vector<float> inputs ((std::size_t) (channels * maximumFrames)), outputs (inputs.size());
        float* inputChannels[] = { inputs.data(), inputs.data() + maximumFrames };
        float* outputChannels[] = { outputs.data(), outputs.data() + maximumFrames };
        std::uint32_t noise = 1;

        int block = 0;
        // Seeding with the channel count makes the stereo and mono plans differ, while each plan
        // stays the same from run to run.
        for (const auto& step : hostBlockPlan (1000, maximumFrames, effect->numParams, (std::uint32_t) channels))
        {
            for (auto& sample : inputs)
            {
                noise = noise * 1664525u + 1013904223u;
                // noise >> 8 lies in [0, 2^24); dividing by 2^23 gives [0, 2), and subtracting 1
                // gives [-1, 1).
                sample = (float) (noise >> 8) / 8388608.0f - 1.0f;
            }

            // Hosts may set parameters from their audio thread.
            const auto counts = AllocationCounter::count ([&]
            {
                if (step.parameterIndex >= 0)
                    effect->setParameter (effect, step.parameterIndex, step.parameterValue);

                effect->processReplacing (effect, inputChannels, outputChannels, step.frames);
            });
            // These are thread totals, not plug-in counts, so any allocation inside the counted
            // calls fails the test.
            ASSERT_EQ (counts.allocations, 0) << "block " << block << ", " << step.frames << " frames";
            ASSERT_EQ (counts.releases, 0) << "block " << block << ", " << step.frames << " frames";
            ASSERT_EQ (counts.pluginCHeapCalls, 0) << "block " << block << ", " << step.frames << " frames";
            ++block;
        }
    }

    dispatch (effMainsChanged, 0, 0);
}

#endif

TEST_F (Vst2Hosting, ReportsTheReverbTailAndKeepsProcessingInStop)
{
    dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (effSetBlockSize, 0, 512);
    dispatch (effMainsChanged, 0, 1);

    // In samples at the current rate. The clean-room header has not confirmed
    // this opcode's number and marks it deprecated; the wrapper answers to the
    // same constant.
   #pragma GCC diagnostic push
   #pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const auto tailSamples = dispatch (effGetTailSize);
   #pragma GCC diagnostic pop
    // The tail must be longer than 1 second and shorter than 60 seconds at 48 kHz.
    EXPECT_GT (tailSamples, 48000);
    EXPECT_LT (tailSamples, 60 * 48000);

    // A plug-in without this flag keeps receiving audio after the input stops.
    EXPECT_EQ (effect->flags & effFlagsNoSoundInStop, 0);

    dispatch (effMainsChanged, 0, 0);
}

// Hosts load and unload plug-in modules again and again in one process; any
// window, timer or shared object the module leaves behind crashes the host
// once the module's code is gone.
TEST_F (Vst2Hosting, EditorAndModuleUnloadCleanlyTwentyTimes)
{
    // Gives effEditOpen a real native window handle to attach the editor to.
    juce::Component hostWindow;
    hostWindow.setSize (1200, 900);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ASSERT_NE (effect, nullptr);
        ASSERT_NE (effect->flags & effFlagsHasEditor, 0);

        dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch (effSetBlockSize, 0, 512);
        dispatch (effMainsChanged, 0, 1);

        // A nonzero answer means the editor opened.
        ASSERT_NE (dispatch (effEditOpen, 0, 0, hostWindow.getWindowHandle()), 0);
        for (int idle = 0; idle < 10; ++idle)
        {
            dispatch (effEditIdle);
            // Pumps the message loop for 5 ms so the plug-in's timers and repaints run while the
            // editor is up.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        dispatch (effEditClose);
        dispatch (effEditIdle);

        dispatch (effMainsChanged, 0, 0);
        // Unloads the module, then checks it is gone without loading it again. SetUp reloads it
        // for the next round, and gtest's TearDown closes the last one.
        TearDown();
        EXPECT_FALSE (isModuleLoaded (KESTROVA_VST2_LIBRARY)) << "the module stayed loaded";

        SetUp();
    }
}
