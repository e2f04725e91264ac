// Typing on the real window as a quick operator does: mnemonics pressed in
// quick succession, with Shift or Caps Lock, and Tab in the text windows.
#include "panel/tform1.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "tests/window_fixture.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using namespace morvek;
using morvek::fixture::makeForm;

namespace {

// One press as the keyboard sends it: key code, text and modifiers. The text
// is what Shift or Caps Lock make of the key.
struct Press {
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

Press alt(Qt::Key key, const char* text, Qt::KeyboardModifiers more = {}) {
    return {key, QString::fromLatin1(text), Qt::AltModifier | more};
}
Press alone(Qt::Key key, const char* text) {
    return {key, QString::fromLatin1(text), Qt::NoModifier};
}

using Presses = QList<Press>;

} // namespace

Q_DECLARE_METATYPE(Press)

class TypingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form_;

    // Opens a fresh form for the named edition and waits for it to become the active window; if it
    // never does, only a warning is logged and the test goes on.
    TForm1& open() {
        form_ = makeForm("emulator-de-chained");
        form_->show();
        form_->activateWindow();
        if (!QTest::qWaitForWindowActive(form_.get())) {
            qWarning("window not active");
        }
        return *form_;
    }

    // QTRY_COMPARE polls until the focus widget matches or its timeout runs out, so later presses
    // are aimed at the intended widget.
    static void focusOn(QWidget* w) {
        w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w);
    }

    // Sent through the shortcut map first, as a key from the window system.
    static void send(const Press& p) {
        // Presses go to whichever widget holds focus, so focusOn must run first; a null focus
        // widget fails the test and returns from send only.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target != nullptr);
        QTest::sendKeyEvent(QTest::Press, target, p.key, p.text, p.modifiers);
        QTest::sendKeyEvent(QTest::Release, target, p.key, p.text, p.modifiers);
    }

private slots:
    // Any error box the form shows records a test failure carrying its text.
    void initTestCase() {
        platform::setApplicationTitle(QStringLiteral("Morvek"));
        platform::setErrorBoxHook([](const QString&, const QString& text) {
            QFAIL(qPrintable(QStringLiteral("error box: ") + text));
        });
    }
    // Each data row gets a new form from init and loses it in cleanup, so no row sees text entered
    // by an earlier one.
    void init() { open(); }
    void cleanup() { form_.reset(); }

    void quickPresses_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("decipher");
        QTest::addColumn<Presses>("presses");
        QTest::addColumn<QString>("entered");

        // Rows give the focused widget's object name, whether to switch to decipher mode first,
        // the presses, and the upper-case text expected in InputText.
        const Presses n3{alt(Qt::Key_N, "n"), alt(Qt::Key_N, "n"), alt(Qt::Key_N, "n")};
        const Presses g4{alt(Qt::Key_G, "g"), alt(Qt::Key_G, "g"), alt(Qt::Key_G, "g"),
                         alt(Qt::Key_G, "g")};
        QTest::newRow("Alt+N three times") << "Button36" << false << n3 << "NNN";
        QTest::newRow("Alt+G four times from a list") << "ComboBox5" << false << g4 << "GGGG";
        QTest::newRow("Alt+G four times from the load window") << "Lade" << false << g4 << "GGGG";
        QTest::newRow("Alt+A, then B alone")
            << "Button36" << false << Presses{alt(Qt::Key_A, "a"), alone(Qt::Key_B, "b")} << "AB";
        QTest::newRow("B alone, then Alt+A, then C alone")
            << "RadioButton2" << false
            << Presses{alone(Qt::Key_B, "b"), alt(Qt::Key_A, "a"), alone(Qt::Key_C, "C")} << "BAC";
        QTest::newRow("Alt+Shift+K")
            << "Button36" << false << Presses{alt(Qt::Key_K, "K", Qt::ShiftModifier)} << "K";
        QTest::newRow("Alt+Shift+K from the load window")
            << "Lade" << false << Presses{alt(Qt::Key_K, "K", Qt::ShiftModifier)} << "K";
        // Caps Lock shows only in the text: the press carries "M" with Alt alone, no Shift.
        QTest::newRow("Alt with Caps Lock")
            << "ComboBoxSS2" << false << Presses{alt(Qt::Key_M, "M"), alt(Qt::Key_7, "7")} << "M7";
        QTest::newRow("Alt+Shift+Y in decipher mode")
            << "Button36" << true << Presses{alt(Qt::Key_Y, "Y", Qt::ShiftModifier)} << "Y";
        // Only the Z press may enter text, so InputText ends as "Z".
        QTest::newRow("Alt+Y in encipher mode: the key is disabled")
            << "Button36" << false << Presses{alt(Qt::Key_Y, "y"), alt(Qt::Key_Z, "z")} << "Z";
        QTest::newRow("Alt+Shift+Y in encipher mode")
            << "Lade" << false << Presses{alt(Qt::Key_Y, "Y", Qt::ShiftModifier)} << "";
        QTest::newRow("Alt+J: no key") << "Button36" << false << Presses{alt(Qt::Key_J, "j")} << "";
        // Ctrl without Alt and with empty text, which is expected to enter nothing.
        QTest::newRow("Ctrl+A is no mnemonic")
            << "Button36" << false << Presses{{Qt::Key_A, QString(), Qt::ControlModifier}} << "";
    }

    void quickPresses() {
        QFETCH(QString, focus);
        QFETCH(bool, decipher);
        QFETCH(Presses, presses);
        QFETCH(QString, entered);
        TForm1& form = *form_;
        if (decipher) {
            // Switching to decipher mode must happen before focus is set, since the click may move
            // focus.
            QTest::mouseClick(form.RadioButton1, Qt::LeftButton);
        }
        auto* target = form.findChild<QWidget*>(focus);
        QVERIFY(target != nullptr);
        focusOn(target);
        // Snapshots of the load window and list 5, to show that presses aimed at them did not edit
        // them.
        const QString lade = form.Lade->text();
        const int listIndex = form.ComboBox[5]->currentIndex();

        // No time passes between the presses: each clicks its key before the
        // next one comes.
        for (const Press& p : presses) {
            send(p);
        }
        // Checked straight after the last press with no event processing in between, so each key
        // must already have been clicked synchronously.
        QCOMPARE(QString::fromLatin1(form.InputText), entered);
        // Nor does a late click follow.
        QTest::qWait(300);
        QCOMPARE(QString::fromLatin1(form.InputText), entered);
        // One output character per entered character: for "GGGG" OutputText must hold 4.
        QCOMPARE(form.OutputText.size(), static_cast<std::size_t>(entered.size()));
        QCOMPARE(form.Lade->text(), lade);
        QCOMPARE(form.ComboBox[5]->currentIndex(), listIndex);
    }

    // The keys are inert until the key is accepted; a mnemonic then clicks
    // as the mouse does and changes nothing either.
    void inertKeysByMnemonic() {
        TForm1& form = *form_;
        // Clicks a key before the key is accepted; the mnemonic presses below must stay inert just
        // as this click does.
        QTest::mouseClick(form.Button[42], Qt::LeftButton); // random key, not yet checked
        focusOn(form.Button[36]);
        send(alt(Qt::Key_A, "a"));
        send(alone(Qt::Key_B, "b"));
        // Both texts stay empty, so neither the Alt+A mnemonic nor the plain B was entered.
        QVERIFY(form.InputText.empty());
        QVERIFY(form.OutputText.empty());
    }

    void tabMovesFocus_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<bool>("backward");
        // Two rows per text window, forward and backward, six rows in all.
        for (const char* name : {"Eingabe", "Ausgabe", "Lade"}) {
            QTest::addRow("Tab in %s", name) << QString::fromLatin1(name) << false;
            QTest::addRow("Shift+Tab in %s", name) << QString::fromLatin1(name) << true;
        }
    }

    void tabMovesFocus() {
        QFETCH(QString, memo);
        QFETCH(bool, backward);
        TForm1& form = *form_;
        auto* window = form.findChild<platform::Memo*>(memo);
        QVERIFY(window != nullptr);
        QVERIFY(window->isEnabled());
        focusOn(window);
        const QString before = window->text();

        if (backward) {
            // Shift+Tab comes from the window system as Key_Backtab with Shift held, so that pair
            // is what gets sent.
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            QTest::keyClick(window, Qt::Key_Tab);
        }

        QVERIFY(QApplication::focusWidget() != nullptr);
        // Focus must leave the text window and land elsewhere, and the window must not have taken
        // a tab character.
        QVERIFY(QApplication::focusWidget() != window);
        QCOMPARE(window->text(), before);
        QVERIFY(!window->text().contains(QLatin1Char('\t')));
    }
};

QTEST_MAIN(TypingTest)
#include "typing_test.moc"
