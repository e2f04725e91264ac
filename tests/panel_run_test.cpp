// Automatic processing runs the machine over the whole text at once; what it
// leaves must be what keying the same characters one by one leaves, also
// where a symbol fails partway.

#include "machine/symbols.h"
#include "panel/tform1.h"
#include "platform/error_box.h"
#include "tests/window_fixture.h"

#include <QtTest>

#include <memory>
#include <random>
#include <string>

using namespace morvek;
using namespace morvek::fixture;

namespace {

// The mapped character on the on-screen keyboard; the Y symbol through
// whichever of the space and Y keys the mode enables.
void keyMapped(TForm1& f, char c) {
    key(f, c == 'Y' ? kSpaceChar : c);
}

// The characters a run enters: blank to "_", upper case, no others.
std::string mapped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ') {
            c = kSpaceChar;
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c == kSpaceChar || symbolOfChar(c) != 0) {
            out += c;
        }
    }
    return out;
}

std::string mixedText(std::size_t length) {
    static const std::string pool = "23456789ABCDEFGHIKLMNOPQRSTUVYZ abcxyz_ .,\r\nJWX01";
    std::mt19937 rng(static_cast<unsigned>(length));
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += pool[pick(rng)];
    }
    return text;
}

} // namespace

class PanelRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { errors_ = 0; }
    void cleanupTestCase() { platform::setErrorBoxHook({}); }

    void runLeavesWhatKeyingLeaves_data();
    void runLeavesWhatKeyingLeaves();

private:
    int errors_ = 0;
};

void PanelRunTest::initTestCase() {
    platform::setErrorBoxHook([this](const QString&, const QString&) { ++errors_; });
}

void PanelRunTest::runLeavesWhatKeyingLeaves_data() {
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decipher");
    QTest::addColumn<int>("failAt"); // index in the mapped text, -1: no failure
    const std::string distinct = "ABCDEFGHIK LMNOPQRSTUV";
    for (const char* e : {"emulator-de-chained", "emulator-en-interleaved"}) {
        for (const bool decipher : {false, true}) {
            const char* mode = decipher ? "deciphering" : "enciphering";
            QTest::addRow("%s %s, mixed text", e, mode)
                << QString::fromLatin1(e) << QString::fromLatin1(mixedText(700)) << decipher << -1;
            for (const int at : {0, 7, 21}) {
                QTest::addRow("%s %s, symbol %d fails", e, mode, at)
                    << QString::fromLatin1(e) << QString::fromLatin1(distinct) << decipher << at;
            }
        }
    }
}

void PanelRunTest::runLeavesWhatKeyingLeaves() {
    QFETCH(QString, edition);
    QFETCH(QString, text);
    QFETCH(bool, decipher);
    QFETCH(int, failAt);
    const std::string keyed = mapped(text.toStdString());
    auto run = makeForm(edition);
    auto typed = makeForm(edition);
    for (TForm1* f : {run.get(), typed.get()}) {
        for (int p = 1; p <= kPlaceCount; ++p) {
            f->ComboBoxSS[p]->setCurrentIndex((p * 13 + 5) % kPositionCount);
        }
        if (decipher) {
            f->RadioButton1->click();
        }
        if (failAt >= 0) {
            // Only a card the check refused holds an empty entry; the step
            // refuses the symbol that meets one.
            const char c = keyed[static_cast<std::size_t>(failAt)];
            f->machine.KeyCardPerm[c == kSpaceChar ? kSymbolY : symbolOfChar(c)] = 0;
        }
    }

    run->Lade->replaceContent(text);
    run->Button[41]->click();
    const int runErrors = errors_;
    const std::size_t keys = failAt >= 0 ? static_cast<std::size_t>(failAt) + 1 : keyed.size();
    for (std::size_t i = 0; i < keys; ++i) {
        keyMapped(*typed, keyed[i]);
    }

    QCOMPARE(runErrors, failAt >= 0 ? 1 : 0);
    QCOMPARE(errors_ - runErrors, runErrors);
    QCOMPARE(run->InputText, keyed.substr(0, keys));
    QCOMPARE(run->OutputText, typed->OutputText);
    QCOMPARE(run->OutputText.size(), failAt >= 0 ? keys - 1 : keys);
    QVERIFY(positionsOf(*run) == positionsOf(*typed));
    QCOMPARE(run->machine.CipherValue, typed->machine.CipherValue);
    QCOMPARE(run->machine.InputSymbol, typed->machine.InputSymbol);
    QCOMPARE(run->machine.SymbolChars[kSymbolY], typed->machine.SymbolChars[kSymbolY]);
    QCOMPARE(run->KeyChar, keyed.substr(keys - 1, 1));
    QCOMPARE(run->Eingabe->text(), QString::fromStdString(run->InputText));
    QCOMPARE(run->Ausgabe->text(), QString::fromStdString(typed->OutputText));
}

QTEST_MAIN(PanelRunTest)
#include "panel_run_test.moc"
