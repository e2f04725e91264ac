// The window as an outside driver works it through the accessibility
// interface: every control found by a meaningful name, every press answered
// before its click runs, and every press one click, in order, however quick
// the presses come.
#include "panel/keyboard.h"
#include "panel/tform1.h"
#include "tests/window_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QtTest>

#include <memory>

using namespace morvek;
using morvek::fixture::makeForm;

namespace {

// Stops the whole test program with qFatal instead of returning null, so every caller can use the
// interface unchecked.
QAccessibleInterface* accessibleOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (iface == nullptr) {
        qFatal("%s has no accessible interface", qPrintable(w->objectName()));
    }
    return iface;
}

// An empty list stands for a control without an action interface; the tests read this list to see
// which actions an enabled or disabled control offers.
QStringList actionsOf(QWidget* w) {
    QAccessibleActionInterface* actions = accessibleOf(w)->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// As a driver does it: straight from the interface, no event processed in
// between.
void press(QWidget* w, const QString& action = QAccessibleActionInterface::pressAction()) {
    QAccessibleActionInterface* actions = accessibleOf(w)->actionInterface();
    QVERIFY(actions != nullptr);
    // The action is only requested here; the checks straight after a press rely on no click having
    // run yet, since nothing processes events in between.
    actions->doAction(action);
}

// What the event loop does between a driver's requests and after them.
void letEventsRun() {
    // One pass over the pending events; this is where the tests expect the clicks queued by
    // earlier presses to run.
    QCoreApplication::processEvents();
}

// Removes every '&', so a caption "&G" gives the name "G", the name a control is expected to carry
// when it has no accessible name of its own.
QString captionName(const QString& caption) {
    QString out = caption;
    return out.remove(QLatin1Char('&'));
}

} // namespace

// seams_ is installed once for the whole run and reset before each test function; each test builds
// its own window through open.
class AccessibilityTest : public QObject {
    Q_OBJECT

    fixture::WindowSeams seams_;
    std::unique_ptr<TForm1> form_;

    // Any earlier window is destroyed when form_ takes the new one; the default edition is German
    // chained.
    TForm1& open(const char* deliverable = "emulator-de-chained") {
        form_ = makeForm(deliverable);
        form_->show();
        return *form_;
    }

private slots:
    void initTestCase() { seams_.install(); }
    void cleanupTestCase() { seams_.uninstall(); }
    void init() { seams_.reset(); }
    // The window is destroyed before the error count is read, so errors recorded while it is torn
    // down also fail the test.
    void cleanup() {
        form_.reset();
        QCOMPARE(seams_.errors.size(), 0);
    }

    void everyControlNamedAndPressable_data() { fixture::addEditionRows(); }
    void everyControlNamedAndPressable() {
        QFETCH(QString, edition);
        TForm1& f = open(edition.toUtf8().constData());
        QList<QWidget*> controls;
        // Every button and radio button of the window, plus the clearing panel, which is not a
        // button; 43 is a lower bound.
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>()) {
            controls << b;
        }
        controls << f.Panel1;
        QVERIFY(controls.size() >= 43);
        for (QWidget* w : controls) {
            const QString id = w->objectName();
            QAccessibleInterface* iface = accessibleOf(w);
            const QString name = iface->text(QAccessible::Name);
            // A control's own accessible name, where set, wins over its caption.
            const QString expected = w->accessibleName().isEmpty()
                                         ? captionName(w->property("text").toString())
                                         : w->accessibleName();
            QVERIFY2(!name.isEmpty(), qPrintable(id));
            QCOMPARE(name, expected);
            // Radio buttons are tested first because a QRadioButton is also a QAbstractButton;
            // anything else here is the panel, expected as static text.
            const QAccessible::Role role = qobject_cast<QRadioButton*>(w) ? QAccessible::RadioButton
                                           : qobject_cast<QAbstractButton*>(w)
                                               ? QAccessible::Button
                                               : QAccessible::StaticText;
            QCOMPARE(iface->role(), role);
            const QString own = role == QAccessible::RadioButton
                                    ? QAccessibleActionInterface::toggleAction()
                                    : QAccessibleActionInterface::pressAction();
            // The control's own action is offered exactly when the control is enabled.
            QVERIFY2(actionsOf(w).contains(own) == w->isEnabled(), qPrintable(id));
        }
        QCOMPARE(accessibleOf(fixture::keyButton(f, 'G'))->text(QAccessible::Accelerator),
                 QKeySequence(Qt::ALT | Qt::Key_G).toString(QKeySequence::NativeText));
    }

    // The text windows by the line each starts with, each key-card list by
    // the label beside it.
    void textWindowsAndListsNamed_data() { fixture::addEditionRows(); }
    void textWindowsAndListsNamed() {
        QFETCH(QString, edition);
        TForm1& f = open(edition.toUtf8().constData());
        const expected::Edition& e = fixture::expectedOf(edition);
        QCOMPARE(accessibleOf(f.Ausgabe)->text(QAccessible::Name),
                 fixture::utf8(e.texts.outputFirstLine));
        QCOMPARE(accessibleOf(f.Lade)->text(QAccessible::Name),
                 fixture::utf8(e.texts.loadFirstLine));
        QCOMPARE(accessibleOf(f.Eingabe)->text(QAccessible::Name),
                 fixture::utf8(e.texts.inputFirstLine));
        // Key-card lists are numbered 1 to kSymbolCount; among its labels each must have the one
        // that keyCardLabelNumber maps it to.
        for (int k = 1; k <= kSymbolCount; ++k) {
            QStringList labels;
            for (const auto& [label, relation] :
                 accessibleOf(f.ComboBox[k])->relations(QAccessible::Label)) {
                labels << label->text(QAccessible::Name);
            }
            QVERIFY2(labels.contains(f.Label[TForm1::keyCardLabelNumber(k)]->text()),
                     qPrintable(labels.join(u',')));
        }
    }

    // No click inside the press; then every press its own click, in order,
    // on the same key and across keys.
    void quickPressesClickInOrder() {
        TForm1& f = open();
        // Iterating the QByteArray yields the six letters without the terminating zero, so with
        // the space key below there are seven presses.
        for (const char c : QByteArray("GGGABA")) {
            press(fixture::keyButton(f, c));
        }
        press(f.Button[kSpaceKeyButton]);
        // Nothing is typed yet: none of the seven clicks ran inside its press.
        QCOMPARE(f.InputText, std::string());
        letEventsRun();
        // All seven arrive in press order, the space key showing as '_'; each press also gave one
        // character of output.
        QCOMPARE(f.InputText, std::string("GGGABA_"));
        QCOMPARE(f.OutputText.size(), std::size_t{7});
    }

    // A button that opens a modal dialog answers its press before the
    // dialog is even asked for.
    void pressAnsweredBeforeDialog_data() {
        // Button numbers as in the window, each with the kind of file dialog it should ask for.
        QTest::addColumn<int>("button");
        QTest::addColumn<platform::FileDialog::Kind>("kind");
        QTest::newRow("load key") << 39 << platform::FileDialog::Kind::Open;
        QTest::newRow("save cipher text") << 35 << platform::FileDialog::Kind::Save;
        QTest::newRow("load cipher text") << 40 << platform::FileDialog::Kind::Open;
    }
    void pressAnsweredBeforeDialog() {
        QFETCH(int, button);
        QFETCH(platform::FileDialog::Kind, kind);
        TForm1& f = open();
        QVERIFY(f.Button[button]->isEnabled());
        // Prepares a cancel as the answer for the dialog that this press should open.
        seams_.cancelDialog();
        press(f.Button[button]);
        // No dialog right after the press and one after the event pass: the press returned before
        // the dialog was asked for.
        QCOMPARE(seams_.dialogs.size(), 0);
        letEventsRun();
        QCOMPARE(seams_.dialogs.size(), 1);
        QCOMPARE(seams_.dialogs.front().kind, kind);
        seams_.verifyAllAnswered();
    }

    // Automatic processing runs after the press is answered, not inside it.
    void automaticProcessingAfterTheAnswer() {
        TForm1& f = open();
        // With three letters in the load window, the automatic button (41) yields three characters
        // of output, but only once events run.
        f.Lade->replaceContent(QStringLiteral("GAB"));
        press(f.Button[41]);
        QCOMPARE(f.OutputText, std::string());
        letEventsRun();
        QCOMPARE(f.OutputText.size(), std::size_t{3});
    }

    // A control disabled before its queued click runs does nothing, as a
    // mouse click on it would; one deleted meanwhile is skipped.
    void controlGoneBeforeItsClick() {
        TForm1& f = open();
        press(fixture::keyButton(f, 'A'));
        // A is disabled after its press but before its queued click runs, so only B reaches the
        // input.
        fixture::keyButton(f, 'A')->setEnabled(false);
        press(fixture::keyButton(f, 'B'));
        letEventsRun();
        QCOMPARE(f.InputText, std::string("B"));

        // The clearing panel likewise does nothing once disabled, so the input keeps its "B".
        press(f.Panel1);
        f.Panel1->setEnabled(false);
        letEventsRun();
        QCOMPARE(f.InputText, std::string("B"));

        press(fixture::keyButton(f, 'G'));
        // The window, and the G key with it, is destroyed while G's click is still queued; the
        // event pass must skip that click, and cleanup then expects no error.
        form_.reset();
        letEventsRun();
    }

    void disabledKeyAnswersNothing() {
        TForm1& f = open();
        // The Y key is disabled when the window opens and offers no press action; a press
        // requested anyway types nothing.
        QPushButton* y = f.Button[kYKeyButton];
        QVERIFY(!y->isEnabled());
        QVERIFY(!actionsOf(y).contains(QAccessibleActionInterface::pressAction()));
        press(y);
        letEventsRun();
        QCOMPARE(f.InputText, std::string());
    }

    void modeTogglesAtOnce() {
        TForm1& f = open();
        QVERIFY(f.encipherMode());
        // Picks whichever mode button is not checked, so the toggle changes the mode.
        QRadioButton* other = f.RadioButton1->isChecked() ? f.RadioButton2 : f.RadioButton1;
        press(other, QAccessibleActionInterface::toggleAction());
        letEventsRun();
        QVERIFY(other->isChecked());
        QVERIFY(accessibleOf(other)->state().checked);
        QVERIFY(!f.encipherMode());
        // Out of encipher mode the Y key clicks like any other key.
        press(f.Button[kYKeyButton]);
        letEventsRun();
        QCOMPARE(f.InputText, std::string("Y"));
    }

    void clearingPanelPressable() {
        TForm1& f = open();
        press(fixture::keyButton(f, 'A'));
        letEventsRun();
        QVERIFY(!f.InputText.empty());
        press(f.Panel1);
        // The panel press also only queues its click: the A stays until events run, and then
        // input, output and the input window are all empty.
        QCOMPARE(f.InputText, std::string("A"));
        letEventsRun();
        QCOMPARE(f.InputText, std::string());
        QCOMPARE(f.OutputText, std::string());
        QCOMPARE(f.Eingabe->toPlainText(), QString());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
