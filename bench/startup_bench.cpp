// Start-up of the German chained edition: from creating the application
// object to the main window shown, in fresh processes.
//
//   startup_bench [RUNS]  RUNS fresh processes (15), their median
//   startup_bench --once  one start-up in this process, in milliseconds

#include "app/startup.h"
#include "bench/window_bench.h"
#include "editions/edition.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace morvek;

// The clock starts before the application object exists, so its creation is included. The
// offscreen choice is made first, because it must be settled before QApplication is built. The
// answer line "milliseconds platform" is what main parses.
int startOnce(int argc, char** argv) {
    bench::useOffscreenUnlessSet();
    const auto start = bench::Clock::now();
    QApplication app(argc, argv);
    bench::failOnErrorBox();
    auto form = startUp(kEditions[0]);
    bench::showAndWaitExposed(*form);
    const double ms = bench::msSince(start);
    std::printf("%.2f %s\n", ms, QApplication::platformName().toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--once") == 0) {
        return startOnce(argc, argv);
    }
    // With a single argument that is not a number, atoi gives 0 and the usage line follows with
    // exit code 2. With more than one argument, 15 runs are made.
    const int runs = argc == 2 ? std::atoi(argv[1]) : 15;
    if (runs < 1) {
        std::fprintf(stderr, "usage: startup_bench [RUNS] | --once\n");
        return 2;
    }

    // Only for the path of this program and for starting its children.
    QCoreApplication app(argc, argv);
    std::vector<double> inProcess;
    std::vector<double> wholeProcess;
    QString platform;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The whole-process time also covers the launch and exit of the child, which its own
        // figure leaves out.
        const auto start = bench::Clock::now();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        // Each child has 60 seconds; a timeout, crash or nonzero exit ends the benchmark with 1.
        if (!child.waitForFinished(60'000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", i + 1);
            return 1;
        }
        wholeProcess.push_back(bench::msSince(start));
        const QStringList answer =
            QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        // The answer must split into exactly two words, the first a number.
        bool ok = answer.size() == 2;
        const double ms = ok ? answer.at(0).toDouble(&ok) : 0.0;
        if (!ok) {
            std::fprintf(stderr, "run %d gave no time\n", i + 1);
            return 1;
        }
        inProcess.push_back(ms);
        // The platform name shown is that of the last child.
        platform = answer.at(1);
    }

    std::printf("start-up of %s, %d fresh processes (Qt platform %s)\n",
                std::string(kEditions[0].deliverable).c_str(), runs,
                platform.toLocal8Bit().constData());
    std::printf("%-48s %8s %8s %8s\n", "", "median", "min", "max");
    // Each row gives the median, minimum and maximum of one series.
    const auto row = [](const char* label, const std::vector<double>& v) {
        std::printf("%-48s %8.1f %8.1f %8.1f\n", label, bench::median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    row("application object to main window shown, ms", inProcess);
    row("whole process, start to exit, ms", wholeProcess);
    return 0;
}
