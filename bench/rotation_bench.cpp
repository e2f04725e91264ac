#include "interleaved/interleaved_stepping.h"
#include "machine/machine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace morvek {
namespace {

constexpr std::size_t kSymbolsPerRun = 1'000'000;

// The panel over plain arrays. Each position is loaded on its own: a wide
// load over positions that were just stored one by one waits for the stores
// to drain, and the benchmark would time that instead of the machine.
struct PlainPanel final : PanelSettings {
    std::array<int, kSymbolCount> card{};
    std::array<int, kPlaceCount> discs{2, 0, 4, 1, 3};
    std::array<std::atomic<int>, kPlaceCount> pos{};
    bool encipher = true;

    int keyCardIndex(int k) const override { return card.at(static_cast<std::size_t>(k - 1)); }
    int discIndex(int p) const override { return discs.at(static_cast<std::size_t>(p - 1)); }
    Positions positions() const override {
        Positions out;
        for (int p = 1; p <= kPlaceCount; ++p) {
            out[p] = pos[static_cast<std::size_t>(p - 1)].load(std::memory_order_relaxed);
        }
        return out;
    }
    void setPositionIndex(int p, int s) override {
        pos.at(static_cast<std::size_t>(p - 1)).store(s, std::memory_order_relaxed);
    }
    bool encipherMode() const override { return encipher; }
};

// A fixed shuffled card and a mixed disc order, so every table row is used;
// the symbols are drawn once, outside the timed loop.
struct Setup {
    PlainPanel panel;
    Machine machine;
    std::vector<std::int32_t> input;

    Setup(SteppingFn stepping, bool encipher) : machine(stepping) {
        std::mt19937 generator(20240601);
        std::iota(panel.card.begin(), panel.card.end(), 1);
        std::shuffle(panel.card.begin(), panel.card.end(), generator);
        // What the key check does before the initialisation.
        for (int k = 1; k <= kSymbolCount; ++k) {
            machine.KeyCardPerm[k] = checkedByte(panel.keyCardIndex(k));
        }
        machine.Init(panel);
        panel.encipher = encipher;
        std::uniform_int_distribution<int> symbol(1, kSymbolCount);
        input.resize(kSymbolsPerRun);
        for (std::int32_t& s : input) {
            s = symbol(generator);
        }
    }
};

// One iteration enciphers (range 1) or deciphers (range 0) a million symbols.
void rotation(benchmark::State& state, SteppingFn stepping) {
    Setup setup(stepping, state.range(0) != 0);
    std::uint64_t checksum = 0;
    for (auto _ : state) {
        for (const std::int32_t s : setup.input) {
            setup.machine.InputSymbol = s;
            setup.machine.Rotation(setup.panel);
            checksum += static_cast<std::uint64_t>(setup.machine.CipherValue);
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kSymbolsPerRun));
    state.SetLabel(state.range(0) != 0 ? "encipher" : "decipher");
}

void BM_RotationChained(benchmark::State& state) {
    rotation(state, chainedStepping);
}
void BM_RotationInterleaved(benchmark::State& state) {
    rotation(state, interleavedStepping);
}

BENCHMARK(BM_RotationChained)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationInterleaved)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvek

BENCHMARK_MAIN();
