/*
 * Tests the main window TForm1 and the start-up path. Per edition, they cover texts, frame and
 * layout and the state the start-up check leaves. They also cover list contents, symbol keys and
 * control counts, and how handlers react to an operator's choice compared with a program's write.
 * Further tests exercise the error guard around handlers, the help viewer, starting the converter,
 * Exit and the splash. The WindowSeams fixture is installed for the whole case, reset before each
 * test and checked after it, while form_ holds the window that openForm built until cleanup
 * destroys it. A test that takes the seams out puts them back through a scope guard.
 */
#include "app/startup.h"
#include "app/tstart.h"
#include "editions/edition.h"
#include "errors/errors.h"
#include "keys/key_check.h"
#include "panel/tform1.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "platform/file_dialog.h"
#include "tests/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace morvek;
using namespace morvek::fixture;

namespace {

// Expected texts of the first expected edition, used by rows that need one fixed wording.
const expected::Texts& kGerman = expected::kEditions[0].texts;

// Item texts of a list in list order, including an empty first item.
QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->itemText(i);
    }
    return items;
}

// Current texts of ComboBoxSS[1] to ComboBoxSS[kPlaceCount]; the arrays are indexed from 1.
QStringList positionTexts(const TForm1& form) {
    QStringList out;
    for (int p = 1; p <= kPlaceCount; ++p) {
        out << form.ComboBoxSS[p]->currentText();
    }
    return out;
}

// Five A's, the position texts expected after start-up or after a disc change; comparing with
// positionTexts requires kPlaceCount to be five.
const QStringList kAllA{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A"),
                        QStringLiteral("A"), QStringLiteral("A")};

int countNamed(const QObject& root, const QMetaObject& kind, const QString& pattern) {
    // The pattern is anchored as a whole, so "Button\d+|Btstart" matches neither "Button1x" nor
    // "MyBtstart".
    const QRegularExpression re(QStringLiteral("^(%1)$").arg(pattern));
    int n = 0;
    // Children at every depth are searched and filtered by class through the meta-object.
    for (const QObject* o : root.findChildren<QObject*>()) {
        if (kind.cast(o) != nullptr && re.match(o->objectName()).hasMatch()) {
            ++n;
        }
    }
    return n;
}

// Each symbol key is found by what the operator sees on it.
QPushButton* keyWithCaption(const TForm1& form, const QString& caption) {
    // Null when no key or more than one key carries the caption, so duplicates fail the test as
    // well as missing keys.
    QPushButton* found = nullptr;
    for (QPushButton* b : form.findChildren<QPushButton*>()) {
        if (b->text() == caption) {
            if (found != nullptr) {
                return nullptr;
            }
            found = b;
        }
    }
    return found;
}

} // namespace

class PanelWindowTest : public QObject {
    Q_OBJECT

    WindowSeams seams_;
    std::unique_ptr<TForm1> form_;
    QString converterPath_;

    TForm1& openForm(const char* deliverable, bool show = true) {
        // Replacing form_ destroys any window opened earlier in the same test.
        form_ = std::make_unique<TForm1>(editionNamed(deliverable));
        if (show) {
            form_->show();
            // A window that is not exposed only warns, so tests that need no painting still go on.
            if (!QTest::qWaitForWindowExposed(form_.get())) {
                qWarning("window not exposed");
            }
        }
        return *form_;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void editionTexts_data() { addEditionRows(); }
    void editionTexts();
    void editionFrame_data() { addEditionRows(); }
    void editionFrame();
    void sizeableWindowKeepsLayout();
    void stateAfterStartUp_data() { addEditionRows(); }
    void stateAfterStartUp();
    void listItems();
    void keyCardLabelsBesideTheirLists();
    void symbolKeys();
    void controlCounts_data() { addEditionRows(); }
    void controlCounts();

    void operatorChoiceRunsItsHandler_data();
    void operatorChoiceRunsItsHandler();
    void programWriteRunsNothing_data();
    void programWriteRunsNothing();

    void errorGuardShowsBoxAndWindowGoesOn();
    void errorGuardUsesRealMessageBox();

    void helpShowsFileFromTheTop();
    void helpReportsMissingFileInItsWindow();
    void helpFileShipsBesideTheProgram();

    void converterStartsOnEveryClick();
    void converterNeverFromCurrentFolder_data();
    void converterNeverFromCurrentFolder();

    void exitEndsEventLoop();

    void startUpLeavesAcceptedKeyAndNoSplash_data() { addEditionRows(); }
    void startUpLeavesAcceptedKeyAndNoSplash();
    void splashLayout();
};

void PanelWindowTest::initTestCase() {
    // No test here runs a file dialog; should one open, it is cancelled and
    // the test fails.
    seams_.install();
}

void PanelWindowTest::cleanupTestCase() {
    seams_.uninstall();
}

void PanelWindowTest::init() {
    // Clears the fixture's recorded errors and answers before each test.
    seams_.reset();
}

void PanelWindowTest::cleanup() {
    // The window is destroyed before the seams are checked, so anything its destructor triggers is
    // counted.
    form_.reset();
    seams_.verifyAllAnswered();
    // A converter script written beside the program is removed, so converterNeverFromCurrentFolder
    // finds none there.
    if (!converterPath_.isEmpty()) {
        QFile::remove(converterPath_);
        converterPath_.clear();
    }
}

void PanelWindowTest::editionTexts() {
    QFETCH(QString, edition);
    const expected::Edition& e = expectedOf(edition);
    // Not shown: the texts are set while the window is built.
    TForm1& form = openForm(e.deliverable, false);

    QCOMPARE(form.windowTitle(), utf8(e.texts.windowCaption));
    QCOMPARE(form.GroupBox1->title(), utf8(e.texts.discGroup));
    QCOMPARE(form.Label[1]->text(), utf8(e.texts.positionLabel));
    QCOMPARE(form.Label[2]->text(), utf8(e.texts.discLabel));
    QCOMPARE(form.GroupBox3->title(), QStringLiteral("Modus"));
    QCOMPARE(form.RadioButton2->text(), utf8(e.texts.encipherMode));
    QCOMPARE(form.RadioButton1->text(), utf8(e.texts.decipherMode));
    QCOMPARE(form.Button[32]->text(), utf8(e.texts.spaceKey));
    QCOMPARE(form.Panel1->text(), utf8(e.texts.clearPanel));
    QCOMPARE(form.Button[35]->text(), utf8(e.texts.saveCipherText));
    QCOMPARE(form.Button[41]->text(), utf8(e.texts.automatic));
    QCOMPARE(form.Button[40]->text(), utf8(e.texts.loadCipherText));
    QCOMPARE(form.Btstart->text(), utf8(e.texts.startConverter));
    QCOMPARE(form.GroupBox2->title(), utf8(e.texts.keyCardGroup));
    QCOMPARE(form.Button[38]->text(), utf8(e.texts.checkKey));
    QCOMPARE(form.Button[37]->text(), utf8(e.texts.saveKey));
    QCOMPARE(form.Button[39]->text(), utf8(e.texts.loadKey));
    QCOMPARE(form.Button[42]->text(), utf8(e.texts.randomKey));
    QCOMPARE(form.Button[36]->text(), utf8(e.texts.maintenanceKey));
    QCOMPARE(form.Button[33]->text(), utf8(e.texts.help));
    QCOMPARE(form.Button[29]->text(), QStringLiteral("Exit"));
    // The designed first lines: the load window keeps its own, the start-up
    // check replaced those of the other two.
    QCOMPARE(form.Lade->text(), utf8(e.texts.loadFirstLine) + QStringLiteral("\r\n"));
    QCOMPARE(form.Ausgabe->text(), lines({e.texts.cardAccepted, e.texts.discsAccepted}));
    QCOMPARE(form.Eingabe->text(), QString());
}

void PanelWindowTest::editionFrame() {
    QFETCH(QString, edition);
    const expected::Edition& e = expectedOf(edition);
    TForm1& form = openForm(e.deliverable, false);

    // No close, system menu, minimize or maximize button in any edition.
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Every main window is a normal one, which task bars list.
    QCOMPARE(form.windowType(), Qt::Window);
    // A tool-window edition has a fixed size, with minimum equal to maximum and both equal to the
    // scaled designed size.
    if (e.settings.toolWindow) {
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.size(), QSize(form.scaled(e.settings.width), form.scaled(e.settings.height)));
    } else {
        QVERIFY(form.minimumSize() != form.maximumSize());
    }
    // Every designed value passes through form.scaled before comparison, as the window applies it.
    QCOMPARE(form.pos(), QPoint(form.scaled(e.settings.left), form.scaled(e.settings.top)));

    QCOMPARE(form.Lade->height(), form.scaled(e.settings.ladeHeight));
    QCOMPARE(form.Eingabe->y(), form.scaled(e.settings.eingabeTop));
    QCOMPARE(form.Button[29]->y(), form.scaled(e.settings.button29Top));
    QCOMPARE(form.Button[33]->y(), form.scaled(e.settings.button33Top));
    for (QWidget* w :
         {static_cast<QWidget*>(form.Button[35]), static_cast<QWidget*>(form.Button[41]),
          static_cast<QWidget*>(form.Button[40]), static_cast<QWidget*>(form.Btstart)}) {
        QCOMPARE(w->width(), form.scaled(e.settings.fileButtonWidth));
    }
    QCOMPARE(form.Button[40]->y(), form.scaled(e.settings.button40Top));
    QCOMPARE(form.Btstart->y(), form.scaled(e.settings.btstartTop));
    QCOMPARE(form.Label[1]->width(), form.scaled(e.settings.label1Width));
    QCOMPARE(form.Label[2]->x(), form.scaled(e.settings.label2Left));
    QCOMPARE(form.Label[2]->width(), form.scaled(e.settings.label2Width));
    QCOMPARE(form.RadioButton1->width(), form.scaled(e.settings.radioButton1Width));
    // The same in every edition.
    QCOMPARE(form.Panel1->geometry(),
             QRect(form.scaled(8), form.scaled(256), form.scaled(481), form.scaled(25)));
    QCOMPARE(form.Ausgabe->geometry(),
             QRect(form.scaled(8), form.scaled(279), form.scaled(481), form.scaled(114)));
    QCOMPARE(form.Lade->y(), form.scaled(400));
}

void PanelWindowTest::sizeableWindowKeepsLayout() {
    TForm1& form = openForm("emulator-en-chained");
    const QRect lade = form.Lade->geometry();
    const QRect exit = form.Button[29]->geometry();
    // QTRY_COMPARE waits until the window system has applied the resize.
    form.resize(form.scaled(500), form.scaled(300));
    QTRY_COMPARE(form.size(), QSize(form.scaled(500), form.scaled(300)));
    // Shrinking moves no control; the scroll area checked below provides the rest.
    QCOMPARE(form.Lade->geometry(), lade);
    QCOMPARE(form.Button[29]->geometry(), exit);
    // What no longer fits can be scrolled to.
    auto* area = form.findChild<QScrollArea*>();
    QVERIFY(area != nullptr);
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    QVERIFY(area->horizontalScrollBar()->maximum() > 0);
}

void PanelWindowTest::stateAfterStartUp() {
    QFETCH(QString, edition);
    const expected::Edition& e = expectedOf(edition);
    TForm1& form = openForm(e.deliverable);

    // Whatever the designed Enabled, the start-up check leaves every control
    // enabled but the Y key.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // Unnamed widgets and Qt's internal ones, whose names start with qt_, are skipped.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")) ||
            w == form.Button[34]) {
            continue;
        }
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }
    QVERIFY(!form.Button[34]->isEnabled());
    QVERIFY(form.Button[32]->isEnabled());
    QVERIFY(form.Eingabe->isReadOnly());
    QVERIFY(!form.Ausgabe->isReadOnly());
    QVERIFY(form.RadioButton2->isChecked());
    QVERIFY(!form.RadioButton1->isChecked());
    QCOMPARE(positionTexts(form), kAllA);
    QCOMPARE(form.Ausgabe->text(), lines({e.texts.cardAccepted, e.texts.discsAccepted}));
    QCOMPARE(form.Eingabe->text(), QString());
    QCOMPARE(form.Lade->text(), utf8(e.texts.loadFirstLine) + QStringLiteral("\r\n"));
    // Both checks report 1 for accepted.
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{1});
    QVERIFY(form.InputText.empty());
    QVERIFY(form.OutputText.empty());
    QVERIFY(form.KeyChar.empty());
    QVERIFY(seams_.errors.isEmpty());
}

void PanelWindowTest::listItems() {
    TForm1& form = openForm("emulator-de-chained", false);
    QStringList symbols;
    for (const QChar c : kOrder) {
        symbols << QString(c);
    }
    for (int k = 1; k <= kSymbolCount; ++k) {
        // Symbol lists start with an empty item, then the symbols in kOrder.
        QCOMPARE(itemsOf(form.ComboBox[k]), QStringList{QString()} + symbols);
        QVERIFY(!form.ComboBox[k]->isEditable());
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        // Position lists have no empty item, and disc lists hold 1 to 5.
        QCOMPARE(itemsOf(form.ComboBoxSS[p]), symbols);
        QCOMPARE(itemsOf(form.ComboBoxS[p]),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5")}));
        QVERIFY(!form.ComboBoxSS[p]->isEditable());
        QVERIFY(!form.ComboBoxS[p]->isEditable());
    }
}

void PanelWindowTest::keyCardLabelsBesideTheirLists() {
    TForm1& form = openForm("emulator-de-chained", false);
    auto* y = form.findChild<QLabel*>(QStringLiteral("Label4"));
    QVERIFY(y != nullptr);
    // The Y list's label names the space as well.
    QCOMPARE(y->text(), QStringLiteral("Y/Spc="));

    for (int k = 1; k <= kSymbolCount; ++k) {
        const QChar c = kOrder.at(k - 1);
        const QString caption =
            c == u'Y' ? QStringLiteral("Y/Spc=") : QString(c) + QStringLiteral(" =");
        QList<QLabel*> withCaption;
        for (QLabel* l : form.GroupBox2->findChildren<QLabel*>()) {
            if (l->text() == caption) {
                withCaption << l;
            }
        }
        QCOMPARE(withCaption.size(), 1);
        const QRect label = withCaption.front()->geometry();
        const QRect list = form.ComboBox[k]->geometry();
        // The label lies wholly left of its list, and its vertical centre falls within the list's
        // height.
        QVERIFY2(label.right() < list.left(), qPrintable(caption));
        QVERIFY2(label.center().y() >= list.top() && label.center().y() <= list.bottom(),
                 qPrintable(caption));
    }
}

void PanelWindowTest::symbolKeys() {
    TForm1& form = openForm("emulator-de-chained", false);
    for (const QChar c : kOrder) {
        // Caption "&" plus the symbol, which gives each key its mnemonic.
        QPushButton* key = keyWithCaption(form, QStringLiteral("&") + c);
        QVERIFY2(key != nullptr, qPrintable(QString(c)));
        QVERIFY(!key->accessibleName().isEmpty());
        // Only the Y key is Button34, the key that start-up leaves disabled.
        QCOMPARE(key->objectName() == QStringLiteral("Button34"), c == u'Y');
        QVERIFY(key->objectName() != QStringLiteral("Button29"));
    }
    QVERIFY(!form.Button[32]->accessibleName().isEmpty());
    // No other control carries a mnemonic.
    int withAmpersand = 0;
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
        withAmpersand += b->text().contains(u'&') ? 1 : 0;
    }
    // One ampersand per symbol key, so no other button carries one.
    QCOMPARE(withAmpersand, kSymbolCount);
}

void PanelWindowTest::controlCounts() {
    QFETCH(QString, edition);
    TForm1& form = openForm(expectedOf(edition).deliverable, false);
    QCOMPARE(countNamed(form, QPushButton::staticMetaObject, QStringLiteral("Button\\d+|Btstart")),
             43);
    QCOMPARE(countNamed(form, QComboBox::staticMetaObject, QStringLiteral("ComboBox(S|SS)?\\d+")),
             41);
    QCOMPARE(countNamed(form, QLabel::staticMetaObject, QStringLiteral("Label\\d+")), 33);
    for (int n = 1; n <= 33; ++n) {
        QVERIFY2(form.findChild<QLabel*>(QStringLiteral("Label%1").arg(n)) != nullptr,
                 qPrintable(QString::number(n)));
    }
    QCOMPARE(countNamed(form, QGroupBox::staticMetaObject, QStringLiteral("GroupBox[123]")), 3);
    QCOMPARE(
        countNamed(form, platform::Memo::staticMetaObject, QStringLiteral("Ausgabe|Lade|Eingabe")),
        3);
    QCOMPARE(countNamed(form, QRadioButton::staticMetaObject, QStringLiteral("RadioButton[12]")),
             2);
    QCOMPARE(countNamed(form, ClickPanel::staticMetaObject, QStringLiteral("Panel1")), 1);
    // Button[n] must be the widget named ButtonN, so index and name agree for 1 to 42.
    for (int n = 1; n <= 42; ++n) {
        QCOMPARE(form.Button[n]->objectName(), QStringLiteral("Button%1").arg(n));
    }
}

void PanelWindowTest::operatorChoiceRunsItsHandler_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("positionsA");

    // Moving off a symbol of an accepted card always lands on one that
    // another list holds.
    QTest::newRow("key-card list, next item")
        << "ComboBox1" << int(Qt::Key_Down) << lines({kGerman.cardRejected}) << false;
    QTest::newRow("key-card list, empty item")
        << "ComboBox17" << int(Qt::Key_Home) << lines({kGerman.cardRejected}) << false;
    // A disc change rejects the disc order and puts every position back to A, while the card stays
    // accepted.
    QTest::newRow("disc list, next disc")
        << "ComboBoxS1" << int(Qt::Key_Down) << lines({kGerman.cardAccepted, kGerman.discsRejected})
        << true;
    // An empty output means the output must stay as it was.
    QTest::newRow("position list") << "ComboBoxSS2" << int(Qt::Key_Down) << QString() << false;
}

void PanelWindowTest::operatorChoiceRunsItsHandler() {
    QFETCH(QString, list);
    QFETCH(int, key);
    QFETCH(QString, output);
    QFETCH(bool, positionsA);
    TForm1& form = openForm("emulator-de-chained");
    // Positions away from A show whether the check ran Init.
    for (int p = 1; p <= kPlaceCount; ++p) {
        // Index 3 * p moves each position off A, for example place 1 to index 3 and place 5 to
        // index 15.
        form.ComboBoxSS[p]->setCurrentIndex(3 * p);
    }
    const QStringList before = positionTexts(form);
    const QString outputBefore = form.Ausgabe->text();

    auto* combo = form.findChild<QComboBox*>(list);
    QVERIFY(combo != nullptr);
    const int indexBefore = combo->currentIndex();
    combo->setFocus();
    QTest::keyClick(combo, static_cast<Qt::Key>(key));
    // The key must have changed the selection, or the row would prove nothing.
    QVERIFY(combo->currentIndex() != indexBefore);

    QCOMPARE(form.Ausgabe->text(), output.isEmpty() ? outputBefore : output);
    if (positionsA) {
        QCOMPARE(positionTexts(form), kAllA);
    } else if (list.startsWith(QStringLiteral("ComboBoxSS"))) {
        QStringList moved = before;
        moved[1] = combo->currentText();
        QCOMPARE(positionTexts(form), moved);
        QCOMPARE(form.KeyCardValid, std::uint8_t{1});
        QCOMPARE(form.DiscsValid, std::uint8_t{1});
    } else {
        QCOMPARE(positionTexts(form), before);
    }
    QVERIFY(seams_.errors.isEmpty());
}

void PanelWindowTest::programWriteRunsNothing_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::newRow("key-card list, empty item") << "ComboBox5" << 0;
    QTest::newRow("key-card list, duplicate") << "ComboBox5" << 1;
    QTest::newRow("disc list") << "ComboBoxS3" << 0;
    QTest::newRow("position list") << "ComboBoxSS4" << 20;
}

void PanelWindowTest::programWriteRunsNothing() {
    QFETCH(QString, list);
    QFETCH(int, index);
    TForm1& form = openForm("emulator-de-chained");
    const QString output = form.Ausgabe->text();
    auto* combo = form.findChild<QComboBox*>(list);
    QVERIFY(combo != nullptr);
    // Qt emits activated only on a user's choice, so setCurrentIndex below must not trigger it.
    QSignalSpy activated(combo, &QComboBox::activated);

    combo->setCurrentIndex(index);
    // Lets any queued reaction run before the checks.
    QCoreApplication::processEvents();

    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(activated.count(), 0);
    QCOMPARE(form.Ausgabe->text(), output);
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{1});
    // A program write must leave the six key controls enabled.
    for (QWidget* w : sixKeyControls(form)) {
        QVERIFY(w->isEnabled());
    }
}

void PanelWindowTest::errorGuardShowsBoxAndWindowGoesOn() {
    TForm1& form = openForm("emulator-de-chained");
    // Index -1 leaves the list with no selection; the key check then raises the RangeError that
    // the expected text below shows.
    form.ComboBox[7]->setCurrentIndex(-1);
    QTest::mouseClick(form.Button[38], Qt::LeftButton);

    QCOMPARE(seams_.errors.size(), 1);
    QCOMPARE(seams_.errors[0].caption, QStringLiteral("Morvek"));
    // The box text is what() plus a full stop, under the application title.
    QCOMPARE(seams_.errors[0].text, QString::fromUtf8(RangeError().what()) + QLatin1Char('.'));
    QCOMPARE(seams_.errors[0].text, QStringLiteral("Range check error."));
    QCOMPARE(form.KeyCardValid, std::uint8_t{0});

    // The loop went on: the next handler runs as usual.
    QVERIFY(form.isVisible());
    // A second handler still works after the error and accepts both card and discs again.
    QTest::mouseClick(form.Button[36], Qt::LeftButton);
    QCOMPARE(seams_.errors.size(), 1);
    QCOMPARE(form.Ausgabe->text(), lines({kGerman.cardAccepted, kGerman.discsAccepted}));
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
    QCOMPARE(form.DiscsValid, std::uint8_t{1});
    // A symbol key still works: one character in and one out.
    QTest::mouseClick(form.Button[1], Qt::LeftButton);
    QCOMPARE(form.InputText.size(), std::size_t{1});
    QCOMPARE(form.OutputText.size(), std::size_t{1});
}

void PanelWindowTest::errorGuardUsesRealMessageBox() {
    TForm1& form = openForm("emulator-de-chained");
    // Removing the seams makes the guard show a real QMessageBox; the guard puts them back even
    // when a check returns early.
    seams_.uninstall();
    auto restore = qScopeGuard([this] { seams_.install(); });

    struct Seen {
        bool messageBox = false;
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    // Every box that opens is closed, so a fault that raises more than one
    // cannot leave the test waiting.
    std::vector<Seen> seen;
    QTimer poll;
    poll.setInterval(10);
    // Polls every 10 ms because the box runs its own modal loop inside the click, where the test
    // cannot reach it otherwise.
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        Seen s;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            s = {true, box->windowTitle(), box->text(), box->icon()};
        }
        seen.push_back(s);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // done ends the dialog's modal loop, so the click returns.
            dialog->done(0);
        } else {
            modal->close();
        }
    });
    poll.start();

    form.ComboBox[3]->setCurrentIndex(-1);
    QTest::mouseClick(form.Button[38], Qt::LeftButton);
    // Stopped before the checks, so no later modal window is closed by mistake.
    poll.stop();

    QCOMPARE(seen.size(), std::size_t{1});
    QVERIFY(seen[0].messageBox);
    QCOMPARE(seen[0].title, QStringLiteral("Morvek"));
    QVERIFY(seen[0].text.endsWith(QLatin1Char('.')));
    QCOMPARE(seen[0].text, QString::fromUtf8(RangeError().what()) + QLatin1Char('.'));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QVERIFY(seams_.errors.isEmpty());
}

void PanelWindowTest::helpShowsFileFromTheTop() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray html = "<html><body><h1>Operator guide</h1>";
    // Three hundred paragraphs make the text taller than the viewer, so scrolling can be tested.
    for (int i = 1; i <= 300; ++i) {
        html += "<p>Paragraph " + QByteArray::number(i) + "</p>";
    }
    html += "<p>The last paragraph</p></body></html>";
    // The program asks for MORVEK.HLP; the name matches whatever its case.
    writeFile(dir.filePath(QStringLiteral("morvek.hlp")), html);

    TForm1& form = openForm("emulator-de-chained");
    // The viewer looks for the help file in this folder only.
    form.helpViewer.setSearchFolder(dir.path());
    QTest::mouseClick(form.Button[33], Qt::LeftButton);

    QTextBrowser* viewer = form.helpViewer.window();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->toPlainText().contains(QStringLiteral("Operator guide")));
    QVERIFY(viewer->toPlainText().contains(QStringLiteral("The last paragraph")));
    QCOMPARE(platform::applicationHelpFile(), QStringLiteral("MORVEK.HLP"));

    // The operator reads on, or elsewhere: the next click opens the contents again.
    QTRY_VERIFY(viewer->verticalScrollBar()->maximum() > 0);
    viewer->moveCursor(QTextCursor::End);
    viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->maximum());
    QTest::mouseClick(form.Button[33], Qt::LeftButton);
    // The same viewer window is reused, with scroll bar and cursor back at the top.
    QCOMPARE(form.helpViewer.window(), viewer);
    QCOMPARE(viewer->verticalScrollBar()->value(), 0);
    QCOMPARE(viewer->textCursor().position(), 0);

    // With other text and the window hidden, the next click must reload the file and show the
    // window again.
    viewer->setPlainText(QStringLiteral("somewhere else"));
    viewer->hide();
    QTest::mouseClick(form.Button[33], Qt::LeftButton);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->toPlainText().startsWith(QStringLiteral("Operator guide")));
    QVERIFY(seams_.errors.isEmpty());
}

void PanelWindowTest::helpReportsMissingFileInItsWindow() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TForm1& form = openForm("emulator-de-chained");
    form.helpViewer.setSearchFolder(dir.path());
    const QString output = form.Ausgabe->text();

    QTest::mouseClick(form.Button[33], Qt::LeftButton);

    QTextBrowser* viewer = form.helpViewer.window();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    // The missing file is named inside the viewer, not in an error box or in the output.
    QVERIFY(viewer->toPlainText().contains(QStringLiteral("MORVEK.HLP")));
    QVERIFY(seams_.errors.isEmpty());
    QCOMPARE(form.Ausgabe->text(), output);
    QCOMPARE(form.KeyCardValid, std::uint8_t{1});
}

void PanelWindowTest::helpFileShipsBesideTheProgram() {
    // Looks for the help file in the folder of the running test program.
    const QFileInfo help(QDir(QCoreApplication::applicationDirPath()),
                         QStringLiteral("MORVEK.HLP"));
    QVERIFY2(help.isFile(), qPrintable(help.filePath()));
    QVERIFY(help.size() > 0);
}

void PanelWindowTest::converterStartsOnEveryClick() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("started"));
    converterPath_ =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("converter.exe"));
    // Shell script under the converter's name that adds one line to the marker on each start, so
    // the line count gives the number of starts.
    writeFile(converterPath_, "#!/bin/sh\necho started >> '" + QFile::encodeName(marker) + "'\n");
    QVERIFY(QFile::setPermissions(converterPath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));

    TForm1& form = openForm("emulator-de-chained");
    const QString output = form.Ausgabe->text();
    QTest::mouseClick(form.Btstart, Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(marker));
    QTest::mouseClick(form.Btstart, Qt::LeftButton);
    // -1 while the marker cannot be read; QTRY_COMPARE retries until it reads 2.
    auto startCount = [&] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("started") : -1;
    };
    QTRY_COMPARE(startCount(), 2);
    QVERIFY(seams_.errors.isEmpty());
    QCOMPARE(form.Ausgabe->text(), output);
}

void PanelWindowTest::converterNeverFromCurrentFolder_data() {
    QTest::addColumn<QString>("pathPrefix");
    QTest::newRow("PATH of absolute folders") << QString();
    QTest::newRow("PATH with .") << QStringLiteral(".:");
    QTest::newRow("PATH with an empty entry") << QStringLiteral(":");
}

void PanelWindowTest::converterNeverFromCurrentFolder() {
    QFETCH(QString, pathPrefix);
    const QString inProgramFolder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("converter.exe"));
    // A script left beside the program would let the start succeed from the program folder and
    // hide the case under test.
    QVERIFY2(!QFile::exists(inProgramFolder), "a converter.exe is left beside the test program");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString script = dir.filePath(QStringLiteral("converter.exe"));
    writeFile(script, "#!/bin/sh\necho started >> '" + QFile::encodeName(marker) + "'\n");
    QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner));

    const QString oldCurrent = QDir::currentPath();
    const QByteArray oldPath = qgetenv("PATH");
    // Restores the current folder and PATH even when a check fails.
    auto restore = qScopeGuard([&] {
        QDir::setCurrent(oldCurrent);
        qputenv("PATH", oldPath);
    });
    QVERIFY(QDir::setCurrent(dir.path()));
    // The script lies only in the current folder; to a shell-style lookup, a "." entry and an
    // empty entry in PATH both mean the current folder.
    qputenv("PATH", (pathPrefix + QStringLiteral("/usr/bin:/bin")).toLocal8Bit());

    TForm1& form = openForm("emulator-de-chained");
    const QString output = form.Ausgabe->text();
    QTest::mouseClick(form.Btstart, Qt::LeftButton);
    // A start would have written the marker well within this time.
    QTest::qWait(500);
    QVERIFY(!QFile::exists(marker));
    QVERIFY(seams_.errors.isEmpty());
    QCOMPARE(form.Ausgabe->text(), output);
    QVERIFY(form.isVisible());
}

void PanelWindowTest::exitEndsEventLoop() {
    TForm1& form = openForm("emulator-de-chained");
    // Unsaved output must not hold up Exit.
    form.Ausgabe->addLine(QStringLiteral("unsaved"));
    bool timedOut = false;
    // Clicked from inside the loop started below, so Exit has a running loop to end.
    QTimer::singleShot(0, &form, [&form] { QTest::mouseClick(form.Button[29], Qt::LeftButton); });
    // If Exit does not end the loop, this ends it with code 1 after ten seconds, so the test fails
    // instead of hanging.
    QTimer::singleShot(10000, this, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    const int rc = QCoreApplication::exec();
    QVERIFY(!timedOut);
    QCOMPARE(rc, 0);
    QVERIFY(seams_.errors.isEmpty());
}

void PanelWindowTest::startUpLeavesAcceptedKeyAndNoSplash() {
    QFETCH(QString, edition);
    const expected::Edition& e = expectedOf(edition);

    // The splash must be shown and painted while the window is built.
    struct SplashWatch : QObject {
        bool shown = false;
        bool painted = false;
        // Only watches: returning false passes every event on.
        bool eventFilter(QObject* o, QEvent* ev) override {
            if (o->objectName() == QStringLiteral("Splash") && o->isWidgetType()) {
                shown = shown || ev->type() == QEvent::Show;
                painted = painted || ev->type() == QEvent::Paint;
            }
            return false;
        }
    } watch;
    // An application-wide filter sees events of the splash, which the test holds no pointer to.
    qApp->installEventFilter(&watch);
    std::unique_ptr<TForm1> form = startUp(editionNamed(e.deliverable));
    qApp->removeEventFilter(&watch);

    QVERIFY(form != nullptr);
    QVERIFY(watch.shown);
    QVERIFY(watch.painted);
    // The splash is gone and no TStart window stays open.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QVERIFY(w->objectName() != QStringLiteral("Splash"));
        QVERIFY(qobject_cast<TStart*>(w) == nullptr);
    }
    // startUp returns the window unshown; the caller shows it.
    QVERIFY(!form->isVisible());
    QCOMPARE(platform::applicationTitle(), QStringLiteral("Morvek"));
    QCOMPARE(form->windowTitle(), utf8(e.texts.windowCaption));

    QCOMPARE(form->KeyCardValid, std::uint8_t{1});
    QCOMPARE(form->DiscsValid, std::uint8_t{1});
    for (int k = 1; k <= kSymbolCount; ++k) {
        // The lists and the machine's key record both hold the maintenance card, with k counted
        // from 1 and the table from 0.
        QCOMPARE(form->ComboBox[k]->currentIndex(),
                 kMaintenanceCard[static_cast<std::size_t>(k - 1)]);
        QCOMPARE(int{form->machine.KeyRecord.KeyCard[k]},
                 kMaintenanceCard[static_cast<std::size_t>(k - 1)]);
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        QCOMPARE(form->ComboBoxS[p]->currentIndex(),
                 kMaintenanceDiscs[static_cast<std::size_t>(p - 1)]);
        QCOMPARE(int{form->machine.KeyRecord.DiscOrder[p]},
                 kMaintenanceDiscs[static_cast<std::size_t>(p - 1)]);
    }
    QCOMPARE(positionTexts(*form), kAllA);
    QCOMPARE(form->Ausgabe->text(), lines({e.texts.cardAccepted, e.texts.discsAccepted}));
    QVERIFY(seams_.errors.isEmpty());

    // The keyboard works at once.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(form->Button[1], Qt::LeftButton);
    QCOMPARE(form->OutputText.size(), std::size_t{1});
}

void PanelWindowTest::splashLayout() {
    TStart splash;
    QCOMPARE(splash.windowTitle(), QStringLiteral("Intro"));
    QCOMPARE(splash.objectName(), QStringLiteral("Splash"));
    QCOMPARE(splash.windowType(), Qt::Tool);
    QVERIFY(!splash.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!splash.windowFlags().testFlag(Qt::WindowSystemMenuHint));

    QVERIFY(splash.Panel1 != nullptr);
    QCOMPARE(splash.Panel1->objectName(), QStringLiteral("Panel1"));
    const QList<QLabel*> labels = splash.Panel1->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 3);
    QCOMPARE(splash.Label1->parentWidget(), splash.Panel1);
    QCOMPARE(splash.Label1->text(), QStringLiteral("Herzlich willkommen beim ersten"));
    QCOMPARE(splash.Label2->text(), QStringLiteral("MORVEK - Emulator"));
    int cyrillic = 0;
    for (const QChar c : splash.Label3->text()) {
        // Counts characters in the Cyrillic block, U+0400 to U+04FF.
        cyrillic += (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) ? 1 : 0;
    }
    QVERIFY(cyrillic >= 3);
    // The Cyrillic caption must be drawable with the fonts at hand.
    QVERIFY(QFontMetrics(splash.Label3->font()).inFontUcs4(splash.Label3->text().at(0).unicode()));
    // ... and show whole in the label's width.
    QVERIFY(QFontMetrics(splash.Label3->font()).horizontalAdvance(splash.Label3->text()) <=
            splash.Label3->width());

    // Designed sizes are scaled by the logical dpi over 115: at 96 dpi the factor is about 0.835,
    // so a width of 524 becomes 437.
    const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 115.0;
    auto s = [scale](int v) { return qRound(v * scale); };
    QCOMPARE(splash.size(), QSize(s(524), s(257)));
    QCOMPARE(splash.Panel1->geometry(), QRect(0, 0, s(521), s(257)));
    QCOMPARE(splash.Label2->geometry(), QRect(s(112), s(64), s(297), s(36)));
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    // The centre lies within 2 pixels, as a Manhattan distance, of the primary screen's centre,
    // which allows for rounding.
    QVERIFY((splash.frameGeometry().center() - centre).manhattanLength() <= 2);
}

QTEST_MAIN(PanelWindowTest)
#include "panel_window_test.moc"
