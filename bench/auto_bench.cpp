// Automatic processing on the real main window over long load-window texts,
// and loading a large file into the load window (each load in a process of
// its own, for its peak memory).
//
//   auto_bench              both measurements
//   auto_bench --load FILE  one load of FILE through the load button

#include "bench/window_bench.h"
#include "editions/edition.h"
#include "machine/symbols.h"
#include "panel/tform1.h"
#include "platform/file_dialog.h"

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

namespace {

using namespace morvek;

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
    TForm1 form(kEditions[0]);
    bench::showAndWaitExposed(form);
    form.Lade->replaceContent(QString::fromLatin1(text));
    QApplication::processEvents();

    const auto start = bench::Clock::now();
    form.Button[41]->click();
    QApplication::processEvents();
    const double ms = bench::msSince(start);

    if (form.InputText.size() != text.size() || form.OutputText.size() != text.size() ||
        form.Eingabe->document()->characterCount() != static_cast<int>(text.size()) + 1 ||
        form.Ausgabe->document()->characterCount() != static_cast<int>(text.size()) + 1) {
        std::fprintf(stderr, "automatic processing of %zu characters left other texts\n",
                     text.size());
        std::exit(1);
    }
    return ms;
}

int loadOnce(const QString& path) {
    TForm1 form(kEditions[0]);
    bench::showAndWaitExposed(form);
    platform::FileDialog::setTestAnswerer(
        [path](const platform::FileDialog&) -> std::optional<QString> { return path; });

    const long peakBefore = bench::peakRssKiB();
    const auto start = bench::Clock::now();
    form.Button[40]->click();
    QApplication::processEvents();
    const double ms = bench::msSince(start);
    const long peakAfter = bench::peakRssKiB();

    const QString held = form.Lade->text();
    std::printf("load ms=%.1f peak_before_kib=%ld peak_after_kib=%ld chars=%lld\n", ms, peakBefore,
                peakAfter, static_cast<long long>(held.size()));
    return 0;
}

// A file of `bytes` symbol characters, with CR LF after every `lineLength`
// of them when lineLength is not 0.
void writeTextFile(const QString& path, std::size_t bytes, std::size_t lineLength,
                   std::mt19937& generator) {
    std::string content;
    content.reserve(bytes);
    while (content.size() < bytes) {
        const std::size_t room = bytes - content.size();
        if (lineLength == 0) {
            content += randomSymbols(room, generator);
        } else if (room <= lineLength + 2) {
            content += randomSymbols(room, generator);
        } else {
            content += randomSymbols(lineLength, generator);
            content += "\r\n";
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(content.data(), static_cast<qint64>(content.size())) !=
            static_cast<qint64>(content.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        std::exit(1);
    }
}

void measureLoad(const QString& label, const QString& path) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), path});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        std::fprintf(stderr, "the load of %s failed\n", label.toLocal8Bit().constData());
        std::exit(1);
    }
    double ms = 0;
    long before = 0;
    long after = 0;
    long long chars = 0;
    const QByteArray out = child.readAllStandardOutput();
    if (std::sscanf(out.constData(),
                    "load ms=%lf peak_before_kib=%ld peak_after_kib=%ld chars=%lld", &ms, &before,
                    &after, &chars) != 4) {
        std::fprintf(stderr, "unexpected answer: %s\n", out.constData());
        std::exit(1);
    }
    std::printf("%-34s %10.0f %14.1f %14.1f %12lld\n", label.toLocal8Bit().constData(), ms,
                before / 1024.0, after / 1024.0, chars);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::failOnErrorBox();

    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        return loadOnce(QString::fromLocal8Bit(argv[2]));
    }

    std::mt19937 generator(20240601);

    // The loads come first: a child inherits its parent's peak at the fork,
    // which is still that of a bare application here.
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    constexpr std::size_t kFileBytes = 10 * 1024 * 1024;
    const QString lines = dir.filePath(QStringLiteral("lines.txt"));
    const QString oneLine = dir.filePath(QStringLiteral("one-line.cif"));
    writeTextFile(lines, kFileBytes, 70, generator);
    writeTextFile(oneLine, kFileBytes, 0, generator);

    std::printf("loading a 10 MiB file through the load button, each in a process of its own\n");
    std::printf("%-34s %10s %14s %14s %12s\n", "file", "ms", "peak MiB before", "peak MiB after",
                "characters");
    measureLoad(QStringLiteral("symbols, CR LF after every 70"), lines);
    measureLoad(QStringLiteral("symbols, no line break"), oneLine);

    std::printf("\nautomatic processing on the real window (%s, Qt platform %s)\n",
                std::string(kEditions[0].deliverable).c_str(),
                QApplication::platformName().toLocal8Bit().constData());
    const double small = timeAutomaticProcessing(randomSymbols(100'000, generator));
    std::printf("%-34s %10.0f ms\n", "100,000 symbol characters", small);
    std::fflush(stdout);
    const double large = timeAutomaticProcessing(randomSymbols(1'000'000, generator));
    std::printf("%-34s %10.0f ms\n", "1,000,000 symbol characters", large);
    std::printf("%-34s %10.1f\n", "ratio 1,000,000 / 100,000", large / small);
    return 0;
}
