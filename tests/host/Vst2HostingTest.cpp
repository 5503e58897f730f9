#include <gtest/gtest.h>

#include <pluginterfaces/fst/fst.h>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <cstring>
#include <string>

// Loads the VST2 library the way a host does: the system's library loader, the
// VSTPluginMain entry with a host callback, then the effect's dispatcher.
namespace
{
    using EntryPoint = AEffect* (*) (audioMasterCallback);

    t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
    {
        if (opcode == audioMasterVersion)
            return kVstVersion;

        return 0;
    }

    class Vst2Hosting : public ::testing::Test
    {
    protected:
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

            effect = entry (hostCallback);
            ASSERT_NE (effect, nullptr);
            dispatch (effOpen);
        }

        void TearDown() override
        {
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
        }

        t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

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
        EXPECT_EQ (std::string (expected[i]).rfind (name, 0), 0u) << "parameter " << i << " is " << name;
        EXPECT_FALSE (name.empty());
    }

    // Defaults as a host reads them, normalised.
    EXPECT_FLOAT_EQ (effect->getParameter (effect, 0), 1.0f / 1.5f);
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
    effect->processReplacing (effect, inputs, outputs, 256);

    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (outLeft[i], 0.0f);

    dispatch (effMainsChanged, 0, 0);
}
