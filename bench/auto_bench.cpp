// Automatic processing on the real main window over long load-window texts,
// and loading a file at the load window's cap, then processing it (each
// load in a process of its own, for its peak memory).
//
//   auto_bench              every measurement
//   auto_bench --load FILE  one load of FILE through the load button, then
//                           automatic processing of what it loaded

#include "bench/window_bench.h"
#include "editions/edition.h"
#include "machine/symbols.h"
#include "panel/tform1.h"
#include "platform/file_dialog.h"
#include "texts/text_file.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace morvek;

// Each character is drawn uniformly from the symbol numbers 1 to kSymbolCount and mapped through
// charOfSymbol. Every position of the space-filled string is overwritten, and a count of 0 gives
// an empty string.
std::string randomSymbols(std::size_t count, std::mt19937& generator) {
    std::uniform_int_distribution<int> symbol(1, kSymbolCount);
    std::string text(count, ' ');
    for (char& c : text) {
        c = charOfSymbol(symbol(generator));
    }
    return text;
}

// Button41Click from the click to both windows painted, on a fresh window.
double timeAutomaticProcessing(const std::string& text) {
    // A fresh window for each measurement, so texts left by an earlier run cannot change the
    // timing.
    TForm1 form(kEditions[0]);
    bench::showAndWaitExposed(form);
    // The text goes straight into the load window without the load button. The events are handled
    // before the clock starts, so its update is not timed.
    form.Lade->replaceContent(QString::fromLatin1(text));
    QApplication::processEvents();

    const auto start = bench::Clock::now();
    // Handling the events after the click includes the painting of both windows in the time.
    form.Button[41]->click();
    QApplication::processEvents();
    const double ms = bench::msSince(start);

    // A QTextDocument counts one character more than its text, for the final paragraph separator,
    // so 1000 symbols must give 1001. Any mismatch ends the program with 1 before a time is
    // reported.
    if (form.InputText.size() != text.size() || form.OutputText.size() != text.size() ||
        form.Eingabe->document()->characterCount() != static_cast<int>(text.size()) + 1 ||
        form.Ausgabe->document()->characterCount() != static_cast<int>(text.size()) + 1) {
        std::fprintf(stderr, "automatic processing of %zu characters left other texts\n",
                     text.size());
        std::exit(1);
    }
    return ms;
}

// Runs in a child process started by loadInChild. The test answerer returns `path` from the file
// dialog, so the load button loads it with no user involved. The printed line must keep the format
// that loadInChild parses.
int loadOnce(const QString& path) {
    TForm1 form(kEditions[0]);
    bench::showAndWaitExposed(form);
    platform::FileDialog::setTestAnswerer(
        [path](const platform::FileDialog&) -> std::optional<QString> { return path; });

    // The readings either side of the load show what the load added to the process's peak memory.
    const long peakBefore = bench::peakRssKiB();
    const auto start = bench::Clock::now();
    form.Button[40]->click();
    QApplication::processEvents();
    const double loadMs = bench::msSince(start);
    const long peakAfter = bench::peakRssKiB();

    const auto autoStart = bench::Clock::now();
    form.Button[41]->click();
    QApplication::processEvents();
    const double autoMs = bench::msSince(autoStart);

    // chars reports the length of the load window's text after both clicks.
    const QString held = form.Lade->text();
    std::printf("load ms=%.1f auto_ms=%.1f peak_before_kib=%ld peak_after_kib=%ld chars=%lld\n",
                loadMs, autoMs, peakBefore, peakAfter, static_cast<long long>(held.size()));
    return 0;
}

// A file of `bytes` symbol characters, with CR LF after every `lineLength`
// of them when lineLength is not 0.
void writeTextFile(const QString& path, std::size_t bytes, std::size_t lineLength,
                   std::mt19937& generator) {
    std::string content;
    content.reserve(bytes);
    // Each pass adds a line and CR LF, unless at most lineLength + 2 bytes remain; then only
    // symbols fill the rest. The file is therefore exactly `bytes` long and ends without a line
    // break. For 150 bytes at 70 per line, the passes add 72, 72 and 6 bytes.
    while (content.size() < bytes) {
        const std::size_t room = bytes - content.size();
        if (lineLength == 0 || room <= lineLength + 2) {
            content += randomSymbols(room, generator);
        } else {
            content += randomSymbols(lineLength, generator);
            content += "\r\n";
        }
    }
    QFile file(path);
    // A short write fails like a failed open and ends the program with 1.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(content.data(), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        std::exit(1);
    }
}

// One child's report, its fields in the order of the printed line.
struct LoadRun {
    double loadMs = 0;
    double autoMs = 0;
    long peakBeforeKiB = 0;
    long peakAfterKiB = 0;
    long long chars = 0;
};

LoadRun loadInChild(const QString& label, const QString& path) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same program with --load, and its error output is forwarded. It is waited
    // for without a time limit.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), path});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "the load of %s failed\n", label.toLocal8Bit().constData());
        std::exit(1);
    }
    LoadRun run;
    const QByteArray out = child.readAllStandardOutput();
    // All five fields must parse; otherwise the raw answer is shown and the program ends with 1.
    if (std::sscanf(out.constData(),
                    "load ms=%lf auto_ms=%lf peak_before_kib=%ld peak_after_kib=%ld chars=%lld",
                    &run.loadMs, &run.autoMs, &run.peakBeforeKiB, &run.peakAfterKiB,
                    &run.chars) != 5) {
        std::fprintf(stderr, "unexpected answer: %s\n", out.constData());
        std::exit(1);
    }
    return run;
}

// Automatic processing of `small` and `large` symbols in turn, in this
// process; prints the medians and their ratio.
void processInTurn(std::size_t small, std::size_t large, int runs, std::mt19937& generator) {
    std::printf("\nautomatic processing on the real window (%s, Qt platform %s), one process,\n"
                "%zu and %zu symbols in turn, median of %d\n",
                std::string(kEditions[0].deliverable).c_str(),
                QApplication::platformName().toLocal8Bit().constData(), small, large, runs);
    std::vector<double> smallMs;
    std::vector<double> largeMs;
    // Alternating the small and the large text spreads any drift over both series.
    for (int i = 0; i < runs; ++i) {
        smallMs.push_back(timeAutomaticProcessing(randomSymbols(small, generator)));
        largeMs.push_back(timeAutomaticProcessing(randomSymbols(large, generator)));
    }
    const double a = bench::median(smallMs);
    const double b = bench::median(largeMs);
    std::printf("%-32s %10.0f ms\n", (std::to_string(small) + " symbol characters").c_str(), a);
    std::printf("%-32s %10.0f ms\n", (std::to_string(large) + " symbol characters").c_str(), b);
    // With cap / 10 and cap symbols, time that grows in proportion to length would give a ratio of
    // about 10.
    std::printf("%-32s %10.1f\n", "ratio", b / a);
}

// Medians of `runs` loads, each in a process of its own; returns the median
// of the automatic processing.
double measureLoad(const QString& label, const QString& path, int runs) {
    std::vector<double> load;
    std::vector<double> automatic;
    std::vector<double> total;
    // The peak and character columns come from the last run only, not from a median.
    LoadRun last;
    for (int i = 0; i < runs; ++i) {
        last = loadInChild(label, path);
        load.push_back(last.loadMs);
        automatic.push_back(last.autoMs);
        total.push_back(last.loadMs + last.autoMs);
    }
    std::printf("%-32s %8.0f %8.0f %8.0f %10.1f %10.1f %10lld\n", label.toLocal8Bit().constData(),
                bench::median(load), bench::median(automatic), bench::median(total),
                last.peakBeforeKiB / 1024.0, last.peakAfterKiB / 1024.0, last.chars);
    std::fflush(stdout);
    return bench::median(automatic);
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::failOnErrorBox();

    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        return loadOnce(QString::fromLocal8Bit(argv[2]));
    }

    // A fixed seed gives the same texts on every run of the benchmark.
    std::mt19937 generator(20240601);

    // The loads come first: a child inherits its parent's peak at the fork,
    // which is still that of a bare application here.
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    constexpr int kRuns = 5;
    // Every file is exactly kLoadedTextCap bytes long, except the tenth.
    const std::size_t cap = kLoadedTextCap;
    const QString lines = dir.filePath(QStringLiteral("lines.txt"));
    const QString oneLine = dir.filePath(QStringLiteral("one-line.cif"));
    writeTextFile(lines, cap, 70, generator);
    writeTextFile(oneLine, cap, 0, generator);
    const QString oneLineTenth = dir.filePath(QStringLiteral("one-line-tenth.cif"));
    writeTextFile(oneLineTenth, cap / 10, 0, generator);
    const QString breaks = dir.filePath(QStringLiteral("line-breaks.txt"));
    {
        // A file of cap LF bytes and nothing else.
        QFile file(breaks);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray(qsizetype(cap), '\n')) != qint64(cap)) {
            std::fprintf(stderr, "cannot write %s\n", breaks.toLocal8Bit().constData());
            return 1;
        }
    }

    std::printf("a file at the cap (%zu bytes) through the load button, then automatic\n"
                "processing of it; median of %d processes of their own\n",
                cap, kRuns);
    std::printf("%-32s %8s %8s %8s %10s %10s %10s\n", "file", "load ms", "auto ms", "sum ms",
                "peak start", "peak load", "characters");
    measureLoad(QStringLiteral("symbols, CR LF after every 70"), lines, kRuns);
    const double capInChild = measureLoad(QStringLiteral("symbols, no line break"), oneLine, kRuns);
    measureLoad(QStringLiteral("line breaks only (LF)"), breaks, kRuns);
    const double tenthInChild =
        measureLoad(QStringLiteral("a tenth, no line break"), oneLineTenth, kRuns);
    // Both medians come from child processes, so neither is affected by this process's earlier
    // work.
    std::printf("%-32s %17.1f\n", "processing ratio cap / tenth", capInChild / tenthInChild);

    // Run in this process only after every child has finished.
    processInTurn(cap / 10, cap, kRuns, generator);
    processInTurn(100000, 1000000, kRuns, generator);
    return 0;
}
