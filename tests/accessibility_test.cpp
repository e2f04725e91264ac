// The window as an outside driver works it through the accessibility
// interface: every control found by a meaningful name, and every press one
// click at once, however quick the presses come.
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

QAccessibleInterface* accessibleOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (iface == nullptr) {
        qFatal("%s has no accessible interface", qPrintable(w->objectName()));
    }
    return iface;
}

QStringList actionsOf(QWidget* w) {
    QAccessibleActionInterface* actions = accessibleOf(w)->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

// As a driver does it: straight from the interface, no event processed in
// between.
void press(QWidget* w, const QString& action = QAccessibleActionInterface::pressAction()) {
    QAccessibleActionInterface* actions = accessibleOf(w)->actionInterface();
    QVERIFY(actions != nullptr);
    actions->doAction(action);
}

QString captionName(const QString& caption) {
    QString out = caption;
    return out.remove(QLatin1Char('&'));
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    fixture::WindowSeams seams_;
    std::unique_ptr<TForm1> form_;

    TForm1& open(const char* deliverable = "emulator-de-chained") {
        form_ = makeForm(deliverable);
        form_->show();
        return *form_;
    }

private slots:
    void initTestCase() { seams_.install(); }
    void cleanupTestCase() { seams_.uninstall(); }
    void init() { seams_.reset(); }
    void cleanup() {
        form_.reset();
        QCOMPARE(seams_.errors.size(), 0);
    }

    void everyControlNamedAndPressable_data() { fixture::addEditionRows(); }
    void everyControlNamedAndPressable() {
        QFETCH(QString, edition);
        TForm1& f = open(edition.toUtf8().constData());
        QList<QWidget*> controls;
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>()) {
            controls << b;
        }
        controls << f.Panel1;
        QVERIFY(controls.size() >= 43);
        for (QWidget* w : controls) {
            const QString id = w->objectName();
            QAccessibleInterface* iface = accessibleOf(w);
            const QString name = iface->text(QAccessible::Name);
            const QString expected = w->accessibleName().isEmpty()
                                         ? captionName(w->property("text").toString())
                                         : w->accessibleName();
            QVERIFY2(!name.isEmpty(), qPrintable(id));
            QCOMPARE(name, expected);
            const QAccessible::Role role = qobject_cast<QRadioButton*>(w) ? QAccessible::RadioButton
                                           : qobject_cast<QAbstractButton*>(w)
                                               ? QAccessible::Button
                                               : QAccessible::StaticText;
            QCOMPARE(iface->role(), role);
            const QString own = role == QAccessible::RadioButton
                                    ? QAccessibleActionInterface::toggleAction()
                                    : QAccessibleActionInterface::pressAction();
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

    void quickPressesEachClickAtOnce() {
        TForm1& f = open();
        for (const char c : QByteArray("GGGABA")) {
            press(fixture::keyButton(f, c));
        }
        press(f.Button[kSpaceKeyButton]);
        QCOMPARE(f.InputText, std::string("GGGABA_"));
        QCOMPARE(f.OutputText.size(), std::size_t{7});
    }

    void disabledKeyAnswersNothing() {
        TForm1& f = open();
        QPushButton* y = f.Button[kYKeyButton];
        QVERIFY(!y->isEnabled());
        QVERIFY(!actionsOf(y).contains(QAccessibleActionInterface::pressAction()));
        press(y);
        QCOMPARE(f.InputText, std::string());
    }

    void modeTogglesAtOnce() {
        TForm1& f = open();
        QVERIFY(f.encipherMode());
        QRadioButton* other = f.RadioButton1->isChecked() ? f.RadioButton2 : f.RadioButton1;
        press(other, QAccessibleActionInterface::toggleAction());
        QVERIFY(other->isChecked());
        QVERIFY(accessibleOf(other)->state().checked);
        QVERIFY(!f.encipherMode());
        press(f.Button[kYKeyButton]);
        QCOMPARE(f.InputText, std::string("Y"));
    }

    void clearingPanelPressable() {
        TForm1& f = open();
        press(fixture::keyButton(f, 'A'));
        QVERIFY(!f.InputText.empty());
        press(f.Panel1);
        QCOMPARE(f.InputText, std::string());
        QCOMPARE(f.OutputText, std::string());
        QCOMPARE(f.Eingabe->toPlainText(), QString());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
