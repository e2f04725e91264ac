/*
 * Compares the machine's per-symbol Rotation against its batch Run, for chained and for
 * interleaved stepping, each enciphering and deciphering. Setup builds a panel and machine once
 * per benchmark case: a shuffled card and a fixed disc order, passed through checkKey, and a
 * million random symbols. Only the passes over those symbols are timed. Both measurements report
 * symbols per second and carry an encipher or decipher label from the case's argument.
 */
#include "interleaved/interleaved_stepping.h"
#include "keys/key_check.h"
#include "machine/array_panel.h"
#include "machine/machine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace morvek {
namespace {

constexpr std::size_t kSymbolsPerRun = 1'000'000;

// A fixed shuffled card and a mixed disc order, so every table row is used;
// the symbols are drawn once, outside the timed loop.
struct Setup {
    ArrayPanel panel;
    Machine machine;
    std::vector<std::int32_t> input;
    std::vector<std::uint8_t> inputBytes;

    Setup(const Stepping& stepping, bool encipher) : machine(stepping) {
        // A fixed seed gives every case the same card and the same symbols.
        std::mt19937 generator(20240601);
        panel.discs = {2, 0, 4, 1, 3};
        std::shuffle(panel.card.begin(), panel.card.end(), generator);
        checkKey(machine, panel);
        panel.encipher = encipher;
        std::uniform_int_distribution<int> symbol(1, kSymbolCount);
        input.resize(kSymbolsPerRun);
        for (std::int32_t& s : input) {
            s = symbol(generator);
        }
        // Run takes bytes, so the same symbols are also copied into a byte vector.
        inputBytes.assign(input.begin(), input.end());
    }
};

// One iteration enciphers (range 1) or deciphers (range 0) a million symbols.
void rotation(benchmark::State& state, const Stepping& stepping) {
    Setup setup(stepping, state.range(0) != 0);
    std::uint64_t checksum = 0;
    // The machine is never reset, so each iteration continues from the state the previous one
    // left.
    for (auto _ : state) {
        for (const std::int32_t s : setup.input) {
            setup.machine.InputSymbol = s;
            setup.machine.Rotation(setup.panel);
            checksum += static_cast<std::uint64_t>(setup.machine.CipherValue);
        }
        // The checksum of every CipherValue, passed to DoNotOptimize, keeps the compiler from
        // dropping the loop.
        benchmark::DoNotOptimize(checksum);
    }
    // Iterations times 1,000,000 symbols, so the report gives symbols per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kSymbolsPerRun));
    state.SetLabel(state.range(0) != 0 ? "encipher" : "decipher");
}

// The same million symbols as one run.
void run(benchmark::State& state, const Stepping& stepping) {
    Setup setup(stepping, state.range(0) != 0);
    std::vector<std::uint8_t> out(kSymbolsPerRun);
    for (auto _ : state) {
        const std::size_t done = setup.machine.Run(setup.panel, setup.inputBytes, out);
        // Both the count returned and the output buffer are marked as used, so Run's work is kept.
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kSymbolsPerRun));
    state.SetLabel(state.range(0) != 0 ? "encipher" : "decipher");
}

void BM_RotationChained(benchmark::State& state) {
    rotation(state, kChainedStepping);
}
void BM_RotationInterleaved(benchmark::State& state) {
    rotation(state, kInterleavedStepping);
}
void BM_RunChained(benchmark::State& state) {
    run(state, kChainedStepping);
}
void BM_RunInterleaved(benchmark::State& state) {
    run(state, kInterleavedStepping);
}

// Argument 1 enciphers and argument 0 deciphers; times are shown in milliseconds.
BENCHMARK(BM_RotationChained)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationInterleaved)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunChained)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunInterleaved)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvek

BENCHMARK_MAIN();
