#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessorTestSupport.h"

// Renders a few seconds of a fixed signal through the processor, with a change
// of every parameter half way, and compares the result with a stored
// reference: per 4096-frame stretch the energy of each channel, and every
// 499th frame's two samples. Every number is printed so that it reads back to
// the same bits, so any change to the engine's arithmetic shows.
//
// KESTROVA_WRITE_GOLDEN=1 rewrites the reference instead of comparing.

using namespace ProcessorTestSupport;

namespace
{
    const char* referenceFile = KESTROVA_TEST_DATA_DIR "/golden-render.txt";

    constexpr int energyStretch = 4096;
    constexpr int sampleEvery = 499;

    // A decaying tone burst every half second over quiet noise; the same for
    // the same frame index whatever the buffer sizes.
    void fillSignal (juce::AudioBuffer<float>& buffer, int64_t firstFrame, double sampleRate, juce::Random& random)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = static_cast<double> (firstFrame + i) / sampleRate;
            const double sinceBurst = std::fmod (t, 0.5);
            const double tone = std::sin (2.0 * 3.141592653589793 * 330.0 * t) * std::exp (-sinceBurst * 12.0);

            for (int c = 0; c < 2; ++c)
            {
                const float hiss = (random.nextFloat() - 0.5f) * 0.05f;
                buffer.setSample (c, i, static_cast<float> (tone * (c == 0 ? 0.6 : 0.45)) + hiss);
            }
        }
    }

    void changeEveryParameter (PluginProcessor& p)
    {
        *p.inputParameter = 0.9f;
        *p.preDelayParameter = 25.0f;
        *p.sizeParameter = 0.6f;
        *p.densityParameter = 0.3f;
        *p.decayParameter = 0.5f;
        *p.mixParameter = 0.7f;
        *p.outputParameter = 1.1f;
    }

    std::vector<std::string> render (double sampleRate)
    {
        const auto processor = makeProcessor (sampleRate);
        const int totalFrames = static_cast<int> (sampleRate * 3.0);
        const int bufferSizes[] { 512, 100, 37, 1024, 256 };

        std::vector<std::string> lines;
        char text[160];
        std::snprintf (text, sizeof text, "rate %.0f", sampleRate);
        lines.emplace_back (text);

        juce::Random random (1234);
        double energy[2] {};
        int frame = 0;
        bool changed = false;

        for (int call = 0; frame < totalFrames; ++call)
        {
            if (! changed && frame >= totalFrames / 2)
            {
                changeEveryParameter (*processor);
                changed = true;
            }

            const int frames = std::min (bufferSizes[call % 5], totalFrames - frame);
            juce::AudioBuffer<float> buffer (2, frames);
            fillSignal (buffer, frame, sampleRate, random);
            process (*processor, buffer);

            for (int i = 0; i < frames; ++i, ++frame)
            {
                const float left = buffer.getSample (0, i), right = buffer.getSample (1, i);
                energy[0] += static_cast<double> (left) * left;
                energy[1] += static_cast<double> (right) * right;

                if (frame % sampleEvery == 0)
                {
                    std::snprintf (text, sizeof text, "sample %d %.9g %.9g", frame, left, right);
                    lines.emplace_back (text);
                }

                if ((frame + 1) % energyStretch == 0)
                {
                    std::snprintf (text, sizeof text, "energy %d %.17g %.17g", frame / energyStretch, energy[0], energy[1]);
                    lines.emplace_back (text);
                    energy[0] = energy[1] = 0.0;
                }
            }
        }

        return lines;
    }

    std::vector<std::string> renderBothRates()
    {
        auto lines = render (44100.0);
        const auto at48k = render (48000.0);
        lines.insert (lines.end(), at48k.begin(), at48k.end());
        return lines;
    }
}

TEST (GoldenRender, MatchesTheStoredReference)
{
    const auto lines = renderBothRates();

    if (const char* write = std::getenv ("KESTROVA_WRITE_GOLDEN"); write != nullptr && std::string (write) == "1")
    {
        std::ofstream out (referenceFile);
        for (const auto& line : lines)
            out << line << '\n';
        ASSERT_TRUE (out.good());
        GTEST_SKIP() << "reference rewritten: " << lines.size() << " lines";
    }

    std::ifstream in (referenceFile);
    ASSERT_TRUE (in.good()) << "missing " << referenceFile;

    std::vector<std::string> reference;
    for (std::string line; std::getline (in, line);)
        reference.push_back (line);

    ASSERT_EQ (reference.size(), lines.size());

    int differences = 0;
    for (size_t i = 0; i < lines.size() && differences < 10; ++i)
        if (lines[i] != reference[i])
        {
            ADD_FAILURE() << "line " << i + 1 << ": rendered \"" << lines[i] << "\", stored \"" << reference[i] << "\"";
            ++differences;
        }
}
