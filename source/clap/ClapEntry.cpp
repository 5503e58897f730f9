// The module's exported CLAP entry record and its plug-in factory: one plug-in,
// described by the project's plug-in definitions.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

#include "ClapAbi.h"
#include "ClapPluginInstance.h"

// Defined by the plug-in's processor code; the factory calls it once per instance it creates.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

#if ! defined (KESTROVA_CLAP_ID) || ! defined (KESTROVA_CLAP_FEATURES)
 #error "The build defines the plug-in's CLAP id and features"
#endif

namespace
{
    // The feature list ends in a null entry, which is how the descriptor marks its end.
    const char* const features[] { KESTROVA_CLAP_FEATURES, nullptr };

    const Clap::PluginDescriptor descriptor {
        Clap::ourVersion,
        KESTROVA_CLAP_ID,
        JucePlugin_Name,
        JucePlugin_Manufacturer,
        JucePlugin_ManufacturerWebsite,
        "",
        "",
        JucePlugin_VersionString,
        JucePlugin_Desc,
        features
    };

    const Clap::PluginFactory factory {
        [] (const Clap::PluginFactory*) -> std::uint32_t { return 1; },
        [] (const Clap::PluginFactory*, std::uint32_t index) -> const Clap::PluginDescriptor*
        {
            // Only index 0 exists, matching the count of 1 above; every other index yields null.
            return index == 0 ? &descriptor : nullptr;
        },
        [] (const Clap::PluginFactory*, const Clap::Host* host, const char* pluginId) -> const Clap::Plugin*
        {
            // Creation is refused for a missing host or id, a CLAP version this module cannot
            // serve, or any id other than the descriptor's.
            if (host == nullptr || pluginId == nullptr || ! Clap::isCompatible (host->clapVersion)
                || std::strcmp (pluginId, descriptor.id) != 0)
                return nullptr;

            // The instance is created on the heap and owns itself; the plug-in's destroy callback
            // deletes it.
            return (new ClapPluginInstance (*host, descriptor, [] { return createPluginFilter(); }))->getClapPlugin();
        }
    };
}

#if JUCE_WINDOWS
 // As JUCE's own plug-in wrappers do: the module's handle, for its windows and
 // resources, is known from the moment it is loaded.
 extern "C" int __stdcall DllMain (void* instance, unsigned long reason, void*)
 {
     constexpr unsigned long processAttach = 1;

     // The handle is recorded only on the load notice; the nonzero return lets loading continue.
     if (reason == processAttach)
         juce::Process::setCurrentModuleInstanceHandle (instance);

     return 1;
 }

 #define KESTROVA_CLAP_EXPORT __declspec (dllexport)
#else
 #define KESTROVA_CLAP_EXPORT __attribute__ ((visibility ("default")))
#endif

// The export attribute is placed on the declaration so the host can find the symbol when it loads
// the module.
extern "C" KESTROVA_CLAP_EXPORT const Clap::PluginEntry clap_entry;

extern "C" const Clap::PluginEntry clap_entry {
    // Module init accepts any path and deinit does nothing, since JUCE is started per instance in
    // init.
    Clap::ourVersion,
    [] (const char*) { return true; },
    [] {},
    [] (const char* factoryId) -> const void*
    {
        // Only the plug-in factory id is answered; a null or unknown id yields null.
        return factoryId != nullptr && std::strcmp (factoryId, Clap::pluginFactoryId) == 0 ? &factory : nullptr;
    }
};
