// A paste into the load window against a load of the same text from a file,
// each on a fresh main window, from the key or the click to the window
// painted.
//
//   paste_bench [RUNS]   median of RUNS of each (default 3)

#include "bench/window_bench.h"
#include "editions/edition.h"
#include "machine/symbols.h"
#include "panel/tform1.h"
#include "platform/file_dialog.h"
#include "texts/text_file.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace morvek;

// `count` symbol characters, with CR LF after every `lineLength` of them
// when lineLength is not 0.
QString symbolText(qsizetype count, qsizetype lineLength, std::mt19937& generator) {
    // A CR LF is written when the position plus 2 is a multiple of lineLength + 2 and more than
    // two characters remain. For lineLength 70 it comes at positions 70, 142 and so on. The count
    // is never overshot, and the text never ends in a line break.
    std::uniform_int_distribution<int> symbol(1, kSymbolCount);
    QString text;
    text.reserve(count);
    while (text.size() < count) {
        if (lineLength != 0 && count - text.size() > 2 &&
            (text.size() + 2) % (lineLength + 2) == 0) {
            text += QLatin1String("\r\n");
        } else {
            text += QLatin1Char(charOfSymbol(symbol(generator)));
        }
    }
    return text;
}

// Compares the whole text of the load window, line breaks included, with what was given. Any
// difference ends the program with 1, so only complete results are timed.
void expectHeld(const TForm1& form, const QString& text, const char* how) {
    if (form.Lade->text() != text) {
        std::fprintf(stderr, "the %s left another text in the load window\n", how);
        std::exit(1);
    }
}

// Ctrl+V into the cleared load window with `text` on the clipboard.
double timePaste(const QString& text) {
    TForm1 form(kEditions[0]);
    bench::showAndWaitExposed(form);
    form.Panel1->click();
    form.Lade->setFocus();
    QGuiApplication::clipboard()->setText(text);
    QApplication::processEvents();

    const auto start = bench::Clock::now();
    // Only the press is sent, straight to the load window; no release event follows.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(form.Lade, &press);
    QApplication::processEvents();
    const double ms = bench::msSince(start);
    expectHeld(form, text, "paste");
    return ms;
}

// The load button with `path` answered in its dialog.
double timeLoad(const QString& path, const QString& text) {
    TForm1 form(kEditions[0]);
    bench::showAndWaitExposed(form);
    platform::FileDialog::setTestAnswerer(
        [path](const platform::FileDialog&) -> std::optional<QString> { return path; });
    QApplication::processEvents();

    const auto start = bench::Clock::now();
    form.Button[40]->click();
    QApplication::processEvents();
    const double ms = bench::msSince(start);
    // Clears the answerer, so the next fresh window's dialog does not reuse this path.
    platform::FileDialog::setTestAnswerer({});
    expectHeld(form, text, "load");
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::failOnErrorBox();
    // atoi gives 0 for text that is not a number, so such an argument gets the usage line and exit
    // code 2.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    if (runs < 1) {
        std::fprintf(stderr, "usage: paste_bench [RUNS]\n");
        return 2;
    }
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::mt19937 generator(20261216);

    std::printf("paste into the load window against a load of the same text (%s, Qt platform "
                "%s), median of %d\n",
                std::string(kEditions[0].deliverable).c_str(),
                QApplication::platformName().toLocal8Bit().constData(), runs);
    std::printf("%-30s %12s %10s %10s\n", "text", "characters", "paste ms", "load ms");
    const qsizetype cap = qsizetype(kLoadedTextCap);
    struct Case {
        const char* name;
        qsizetype characters;
        qsizetype lineLength;
    };
    // Three sizes without line breaks show how time grows with length, and the last case adds CR
    // LF lines at the cap.
    for (const Case& c :
         {Case{"symbols, no line break", cap / 8, 0}, Case{"symbols, no line break", cap / 4, 0},
          Case{"symbols, no line break", cap, 0}, Case{"symbols, CR LF after every 70", cap, 70}}) {
        // The symbol characters are Latin-1, so toLatin1 gives the same characters for the file
        // that the clipboard gets.
        const QString text = symbolText(c.characters, c.lineLength, generator);
        // The same file is truncated and rewritten for each case.
        const QString path = dir.filePath(QStringLiteral("text.cif"));
        QFile file(path);
        const QByteArray bytes = text.toLatin1();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
        file.close();
        std::vector<double> paste;
        std::vector<double> load;
        // Paste and load alternate within each run, each on its own fresh window.
        for (int i = 0; i < runs; ++i) {
            paste.push_back(timePaste(text));
            load.push_back(timeLoad(path, text));
        }
        std::printf("%-30s %12lld %10.0f %10.0f\n", c.name, static_cast<long long>(c.characters),
                    bench::median(paste), bench::median(load));
        std::fflush(stdout);
    }
    return 0;
}
