// The standalone program's entry point: the framework's own, with one step
// before its shell starts. The shell reads its settings file through the
// framework's properties file, which would block on a pipe in the file's
// place, read a file of any size whole, and parse text that is not UTF-8 or
// UTF-16; such a file is first put aside under another name (see
// StandaloneSettingsFile), so the shell starts from its defaults.

#include <juce_events/juce_events.h>

#include "StandaloneSettingsFile.h"

// Made by the framework's standalone wrapper: creates its shell application.
juce::JUCEApplicationBase* juce_CreateApplication();

extern "C" JUCE_MAIN_FUNCTION
{
    StandaloneSettingsFile::setAsideIfRefused();

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
