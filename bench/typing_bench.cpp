// Time of one key press on the real main window while the texts grow: the
// handler, the machine, both text windows updated and everything painted.
// Then the same after automatic processing of a long text, which leaves
// both windows holding that many characters.

#include "bench/window_bench.h"
#include "editions/edition.h"
#include "panel/keyboard.h"
#include "panel/tform1.h"
#include "texts/text_file.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace morvek;

constexpr int kPresses = 10'000;
constexpr int kWindow = 50; // presses per mark

// Counts the paint events of the two text windows, to show that each timed
// press was painted.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The keys of encipher mode in turn: the 30 symbol keys and the space key.
std::vector<int> typingOrder() {
    std::vector<int> buttons;
    for (const KeyDef& key : kKeyboard) {
        if (key.button != kYKeyButton) {
            buttons.push_back(key.button);
        }
    }
    buttons.push_back(kSpaceKeyButton);
    return buttons;
}

// One key press, from the click to both text windows painted.
double timePress(TForm1& form, int button) {
    const auto start = bench::Clock::now();
    form.Button[button]->click();
    // The click leaves the repaint of every changed control pending;
    // handling the events paints them.
    QApplication::processEvents();
    return bench::msSince(start);
}

// Median and maximum of `presses` key presses after automatic processing of
// `characters` symbols, on a fresh window.
void pressesAfterAutomatic(std::size_t characters, int presses, const std::vector<int>& order) {
    TForm1 form(kEditions[0]);
    bench::showAndWaitExposed(form);
    std::string text;
    text.reserve(characters);
    for (std::size_t i = 0; i < characters; ++i) {
        text += kKeyboard[i % kKeyboard.size()].character;
    }
    form.Lade->replaceContent(QString::fromLatin1(text));
    form.Button[41]->click();
    QApplication::processEvents();
    if (form.InputText.size() != characters || form.OutputText.size() != characters) {
        std::fprintf(stderr, "automatic processing of %zu characters left %zu and %zu\n",
                     characters, form.InputText.size(), form.OutputText.size());
        std::exit(1);
    }
    std::vector<double> ms;
    for (int i = 0; i < presses; ++i) {
        ms.push_back(timePress(form, order[static_cast<std::size_t>(i) % order.size()]));
    }
    if (form.InputText.size() != characters + static_cast<std::size_t>(presses)) {
        std::fprintf(stderr, "the presses after automatic processing entered nothing\n");
        std::exit(1);
    }
    std::printf("%-22zu %12.3f %10.3f\n", characters, bench::median(ms),
                *std::max_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    bench::failOnErrorBox();

    TForm1 form(kEditions[0]);
    bench::showAndWaitExposed(form);

    PaintCounter eingabePaints;
    PaintCounter ausgabePaints;
    form.Eingabe->viewport()->installEventFilter(&eingabePaints);
    form.Ausgabe->viewport()->installEventFilter(&ausgabePaints);

    const std::vector<int> order = typingOrder();
    std::vector<double> ms(kPresses);
    int unpainted = 0;
    for (int i = 0; i < kPresses; ++i) {
        const int eingabeBefore = eingabePaints.paints;
        const int ausgabeBefore = ausgabePaints.paints;
        ms[static_cast<std::size_t>(i)] =
            timePress(form, order[static_cast<std::size_t>(i) % order.size()]);
        if (eingabePaints.paints == eingabeBefore || ausgabePaints.paints == ausgabeBefore) {
            ++unpainted;
        }
    }

    if (form.InputText.size() != static_cast<std::size_t>(kPresses) ||
        form.OutputText.size() != static_cast<std::size_t>(kPresses)) {
        std::fprintf(stderr, "expected %d characters in each text, got %zu and %zu\n", kPresses,
                     form.InputText.size(), form.OutputText.size());
        return 1;
    }

    std::printf("key press on the real window (%s, Qt platform %s), %d presses\n",
                std::string(kEditions[0].deliverable).c_str(),
                QApplication::platformName().toLocal8Bit().constData(), kPresses);
    std::printf("presses without a paint of both text windows: %d\n", unpainted);
    std::printf("%-22s %12s %10s\n", "characters before", "median ms", "max ms");
    for (const int mark : {0, 1'000, 5'000, 10'000}) {
        const int first = std::clamp(mark - kWindow / 2, 0, kPresses - kWindow);
        const std::vector<double> around(ms.begin() + first, ms.begin() + first + kWindow);
        std::printf("%6d .. %-12d %12.3f %10.3f\n", first, first + kWindow - 1,
                    bench::median(around), *std::max_element(around.begin(), around.end()));
    }

    constexpr int kPressesAfterRun = 20;
    std::printf("\n%d key presses after automatic processing\n", kPressesAfterRun);
    std::printf("%-22s %12s %10s\n", "characters run", "median ms", "max ms");
    for (const std::size_t characters : {std::size_t{100'000}, kLoadedTextCap}) {
        pressesAfterAutomatic(characters, kPressesAfterRun, order);
    }
    return 0;
}
