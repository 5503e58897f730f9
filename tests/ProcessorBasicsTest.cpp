#include <gtest/gtest.h>

#include "PluginProcessor.h"

TEST (ProcessorBasics, Constructs)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getName(), "Kestrova");
}
