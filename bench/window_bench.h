#pragma once

#include "platform/error_box.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

namespace morvek::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The window benchmarks draw into memory unless told otherwise, so they run
// without a display and the same on every machine.
inline void useOffscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// A benchmark that meets an error box has measured nothing; it says so and
// ends instead of waiting for a click.
inline void failOnErrorBox() {
    platform::setErrorBoxHook([](const QString& caption, const QString& text) {
        std::fprintf(stderr, "error box \"%s\": %s\n", caption.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        std::exit(1);
    });
}

// Shows the window and handles events until the platform has exposed it.
inline void showAndWaitExposed(QWidget& window) {
    window.show();
    for (int i = 0; i < 1000; ++i) {
        QApplication::processEvents();
        if (window.windowHandle() != nullptr && window.windowHandle()->isExposed()) {
            return;
        }
    }
    std::fprintf(stderr, "the window was never exposed\n");
    std::exit(1);
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// The process's peak resident set so far, in KiB.
inline long peakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace morvek::bench
