// How long the start-up texture work takes: each painter, and the distance
// transform alone on the painted lettering, beside OpenCV's exact Euclidean
// transform of the same bitmap on one thread when OpenCV is there.
#include "textures/labelTexture.h"
#include "textures/letteringTexture.h"

#include <benchmark/benchmark.h>

#ifdef HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Every painter call makes a new 4 MiB bitmap and new fonts that live until
// the process ends, as in the program; a few iterations keep that small.
constexpr int painterIterations = 8;

void paintLabel(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(paintLabelTexture());
}
BENCHMARK(paintLabel)->Unit(benchmark::kMillisecond)->Iterations(painterIterations);

void paintLettering(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(paintLetteringTexture());
}
BENCHMARK(paintLettering)->Unit(benchmark::kMillisecond)->Iterations(painterIterations);

void distanceFieldOnLettering(benchmark::State& state)
{
    // The transform reads only whether a first byte is 0, and writes 0 exactly
    // there, so running it again on its own output repeats the same work.
    void* bits = paintLetteringTexture();
    for (auto _ : state) {
        distanceField(bits);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(distanceFieldOnLettering)->Unit(benchmark::kMillisecond);

#ifdef HAVE_OPENCV
// The same work for OpenCV: distances from the lettering (first byte 0) to
// every other pixel, exact (Felzenszwalb and Huttenlocher as well), into a
// float image; one thread, as ours.
void openCvDistanceOnLettering(benchmark::State& state)
{
    const auto* pixels = static_cast<const unsigned char*>(paintLetteringTexture());
    cv::Mat bitmap(1024, 1024, CV_8UC1), distances;
    for (int i = 0; i < 1024 * 1024; ++i)
        bitmap.data[i] = pixels[i * 4];
    cv::setNumThreads(1);
    for (auto _ : state) {
        cv::distanceTransform(bitmap, distances, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
        benchmark::DoNotOptimize(distances.data);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(openCvDistanceOnLettering)->Unit(benchmark::kMillisecond);
#endif

// The transform as it was first written, for comparison: every column and
// row gathered one at a time and transformed, with no line skipped. The
// column pass gathers strided columns, the row pass works on contiguous rows.
void thresholdLettering()
{
    const auto* pixels = static_cast<const unsigned char*>(paintLetteringTexture());
    for (int i = 0; i < 1024 * 1024; ++i)
        dtGrid[i] = pixels[i * 4] != 0 ? 255.0f : 0.0f;
}

void columnPass()
{
    for (int x = 0; x < 1024; ++x) {
        loadColumn(x);
        lowerEnvelope1D(1024);
        storeColumn(x);
    }
}

void rowPass()
{
    for (int y = 0; y < 1024; ++y) {
        loadRow(y);
        lowerEnvelope1D(1024);
        storeRow(y);
    }
}

void lineByLineOnLettering(benchmark::State& state)
{
    auto* pixels = static_cast<unsigned char*>(paintLetteringTexture());
    for (auto _ : state) {
        for (int i = 0; i < 1024 * 1024; ++i)
            dtGrid[i] = pixels[i * 4] != 0 ? 255.0f : 0.0f;
        columnPass();
        rowPass();
        for (int i = 0; i < 1024 * 1024; ++i)
            pixels[i * 4] = (unsigned char)(int)dtGrid[i];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(lineByLineOnLettering)->Unit(benchmark::kMillisecond);

void lineByLineColumnPass(benchmark::State& state)
{
    thresholdLettering();
    for (auto _ : state)
        columnPass();
}
BENCHMARK(lineByLineColumnPass)->Unit(benchmark::kMillisecond);

void lineByLineRowPass(benchmark::State& state)
{
    thresholdLettering();
    for (auto _ : state)
        rowPass();
}
BENCHMARK(lineByLineRowPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
