// Cost of the editor: opening it (from createEditor to the end of its first
// full paint) at window scales 1 and 2, one full repaint of an open editor,
// and one knob paint, with the heap allocations a knob paint makes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "KestrovaResources.h"
#include "PluginProcessor.h"
#include "WrappedPluginEditor.h"

namespace
{
    // Counts the program's heap allocations while switched on.
    std::atomic<bool> countingAllocations { false };
    std::atomic<long> allocationCount { 0 };

    void* allocate (std::size_t size)
    {
        if (countingAllocations.load (std::memory_order_relaxed))
            allocationCount.fetch_add (1, std::memory_order_relaxed);

        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    std::unique_ptr<PluginProcessor> makeProcessor()
    {
        auto processor = std::make_unique<PluginProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        return processor;
    }

    // Stores the window scale that the next editor opens with.
    void storeWindowScale (PluginProcessor& processor, double scale)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->setSize (static_cast<int> (800 * scale), static_cast<int> (210 * scale));
    }

    // Paints the whole editor, children included, into an image of its size:
    // the pixels a window of that size shows.
    void paintWhole (juce::Component& editor, juce::Image& target)
    {
        juce::Graphics g (target);
        editor.paintEntireComponent (g, true);
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// From createEditor to the end of the first full paint, at scale 1 or 2 (the
// argument in tenths).
static void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    const double scale = static_cast<double> (state.range (0)) / 10.0;
    auto processor = makeProcessor();
    storeWindowScale (*processor, scale);

    juce::Image target (juce::Image::ARGB, static_cast<int> (800 * scale), static_cast<int> (210 * scale), true);

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        paintWhole (*editor, target);
        benchmark::DoNotOptimize (target.getPixelAt (0, 0));

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

// The part of an opening spent decoding the embedded pictures.
static void BM_DecodeKnobStripAndBackground (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto strip = juce::ImageFileFormat::loadFrom (KestrovaResources::knob_strip_png,
                                                      static_cast<size_t> (KestrovaResources::knob_strip_pngSize));
        auto background = juce::Drawable::createFromImageData (KestrovaResources::background_png,
                                                               static_cast<size_t> (KestrovaResources::background_pngSize));
        benchmark::DoNotOptimize (strip.getWidth());
        benchmark::DoNotOptimize (background.get());
    }
}

// One full repaint of an open editor at scale 1 or 2.
static void BM_EditorFullRepaint (benchmark::State& state)
{
    const double scale = static_cast<double> (state.range (0)) / 10.0;
    auto processor = makeProcessor();
    storeWindowScale (*processor, scale);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    juce::Image target (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    paintWhole (*editor, target);

    for (auto _ : state)
    {
        paintWhole (*editor, target);
        benchmark::DoNotOptimize (target.getPixelAt (0, 0));
    }
}

// One knob of an open editor painted at the window scale 1 or 2, as the
// window repaints it when its value moves; the allocations per paint are
// reported, for the whole paint and for the knob's own drawing routine.
static void BM_KnobPaint (benchmark::State& state)
{
    const double scale = static_cast<double> (state.range (0)) / 10.0;
    auto processor = makeProcessor();
    storeWindowScale (*processor, scale);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto& panel = dynamic_cast<WrappedPluginEditor&> (*editor).pluginEditor;
    auto& knob = *panel.knobSliders[2];
    auto& lookAndFeel = *panel.knobLookAndFeel;

    const int side = static_cast<int> (40 * scale);
    juce::Image target (juce::Image::ARGB, side, side, true);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));

    const auto paintKnob = [&]
    {
        knob.paintEntireComponent (g, true);
    };

    const auto drawFrame = [&]
    {
        lookAndFeel.drawRotarySlider (g, 0, 0, 40, 40, 0.0f, 0.0f, 0.0f, knob);
    };

    paintKnob();
    drawFrame();

    long paintAllocations = 0, frameAllocations = 0, paints = 0;

    for (auto _ : state)
    {
        allocationCount = 0;
        countingAllocations = true;
        paintKnob();
        countingAllocations = false;
        paintAllocations += allocationCount.load();

        allocationCount = 0;
        countingAllocations = true;
        drawFrame();
        countingAllocations = false;
        frameAllocations += allocationCount.load();

        ++paints;
    }

    state.counters["allocations_per_knob_paint"] = static_cast<double> (paintAllocations) / static_cast<double> (paints);
    state.counters["allocations_per_frame_draw"] = static_cast<double> (frameAllocations) / static_cast<double> (paints);
}

BENCHMARK (BM_EditorOpenToFirstPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DecodeKnobStripAndBackground)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorFullRepaint)->Arg (10)->Arg (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_KnobPaint)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond);
