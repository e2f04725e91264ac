// The main window and the splash under a real window manager, on a real X
// display: run by window_manager_test.sh, which starts both.
#include "app/startup.h"
#include "app/tstart.h"
#include "editions/edition.h"
#include "panel/tform1.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "tests/window_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace morvek;
using morvek::fixture::addEditionRows;
using morvek::fixture::editionNamed;
using morvek::fixture::expectedOf;
using morvek::fixture::keyButton;
using morvek::fixture::writeFile;

namespace {

// Upper bound for each blocking tool run in runTool. A tool still running after ten seconds is
// killed and counts as a failure.
constexpr int kToolLimitMs = 10000;

// The X window id in hexadecimal, the form that xprop -id and xdotool accept. winId creates the
// native window if there is none yet.
QString idOf(const QWidget& w) {
    return QStringLiteral("0x") + QString::number(w.winId(), 16);
}

// What an X tool prints; empty when it fails or hangs.
QString runTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    // This blocks the event loop, so it suits only queries during which the window need not answer
    // the window manager; runInTurn covers the other cases.
    if (!process.waitForFinished(kToolLimitMs)) {
        process.kill();
        // Waiting after the kill reaps the process, so the QProcess is not destroyed while its
        // process still runs.
        process.waitForFinished();
        qWarning("%s did not finish", qPrintable(program));
        return {};
    }
    // A crash or a nonzero exit also gives an empty string, so a caller that checks contains
    // fails, and the tool's stderr ends up in the log.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// xprop's line for one property of the window, such as "NAME(ATOM) = ..."; it is empty when xprop
// fails.
QString xProperty(const QWidget& w, const char* name) {
    return runTool(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), idOf(w), QString::fromLatin1(name)});
}

// Runs the tools one after another without holding up the event loop, so
// the window answers what the window manager asks it meanwhile.
void runInTurn(QObject* owner, QList<QStringList> commands) {
    // Recursion stops on the empty list; each call starts one command and leaves the rest to that
    // command's finished handler.
    if (commands.isEmpty()) {
        return;
    }
    // commands is a copy, so taking the first element and capturing the remainder leaves the
    // caller's list untouched.
    const QStringList command = commands.takeFirst();
    // Parented to owner, so a process still pending when owner goes is destroyed with it.
    auto* process = new QProcess(owner);
    QObject::connect(process, &QProcess::finished, owner, [owner, process, commands] {
        // deleteLater, because the process is emitting the signal that runs this handler. The next
        // command starts whatever the previous one's exit status was.
        process->deleteLater();
        runInTurn(owner, commands);
    });
    process->start(command.first(), command.mid(1));
}

// The pointer target is the widget's centre in global screen coordinates, taken now, so the widget
// must already be in place. --sync waits until the pointer is there before the left click.
QStringList clickAt(const QWidget& w) {
    const QPoint at = w.mapToGlobal(w.rect().center());
    return {QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("--sync"),
            QString::number(at.x()),   QString::number(at.y()),     QStringLiteral("click"),
            QStringLiteral("1")};
}

// What is on screen besides the main window, by class and caption.
QStringList otherWindowsShown(const QWidget& main) {
    // Each visible top-level widget except main, as "class title", such as "QFileDialog Open"; an
    // empty list means no dialog or popup has stayed.
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != &main && w->isVisible()) {
            shown << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                         w->windowTitle();
        }
    }
    return shown;
}

} // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form_;

    // form_ keeps the window so that cleanup destroys it after each test. A missing expose only
    // warns, because the checks that follow fail with their own messages.
    TForm1& open(const QString& deliverable) {
        form_ = fixture::makeForm(deliverable);
        form_->show();
        if (!QTest::qWaitForWindowExposed(form_.get())) {
            qWarning("window not exposed");
        }
        return *form_;
    }

private slots:
    // The tests need the xcb platform and a window manager, which announces itself through
    // _NET_SUPPORTING_WM_CHECK on the root window; without one, the frame and task bar checks
    // would be meaningless.
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(runTool(QStringLiteral("xprop"),
                         {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                     .contains(QStringLiteral("window id")),
                 "no window manager runs");
        platform::setApplicationTitle(QStringLiteral("Morvek"));
        // An error box fails the running test with its text instead of waiting modally for an
        // answer.
        platform::setErrorBoxHook([](const QString&, const QString& text) {
            QFAIL(qPrintable(QStringLiteral("error box: ") + text));
        });
    }
    // Destroying the form here means no window of one test stays on the display into the next.
    void cleanup() { form_.reset(); }

    void taskBarListsMainWindow_data() { addEditionRows(); }
    void taskBarListsMainWindow() {
        QFETCH(QString, edition);
        TForm1& form = open(edition);
        // The window must be a normal window, not a utility window, and must not skip the task
        // bar, so that the task bar lists it.
        const QString type = xProperty(form, "_NET_WM_WINDOW_TYPE");
        QVERIFY2(type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")), qPrintable(type));
        QVERIFY2(!type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")), qPrintable(type));
        const QString state = xProperty(form, "_NET_WM_STATE");
        QVERIFY2(!state.contains(QStringLiteral("SKIP_TASKBAR")), qPrintable(state));
        // The tool editions keep their fixed size.
        if (form.edition().settings.toolWindow) {
            // In X a fixed size shows as equal minimum and maximum sizes in WM_NORMAL_HINTS, which
            // xprop prints as "minimum size: W by H".
            const QString hints = xProperty(form, "WM_NORMAL_HINTS");
            const QString size = QStringLiteral("%1 by %2").arg(form.width()).arg(form.height());
            QVERIFY2(hints.contains(QStringLiteral("minimum size: ") + size), qPrintable(hints));
            QVERIFY2(hints.contains(QStringLiteral("maximum size: ") + size), qPrintable(hints));
        }
    }

    // English chained: the window manager's frame goes around the designed
    // client area, which stays whole; the designed size is the whole window
    // where the frame leaves that room.
    void sizeableWindowKeepsClientArea() {
        const expected::Edition& e = expectedOf("emulator-en-chained");
        QVERIFY(!e.settings.toolWindow);
        TForm1& form = open(QString::fromUtf8(e.deliverable));
        auto* area = form.findChild<QScrollArea*>();
        QVERIFY(area != nullptr);
        QWidget* client = area->widget();
        QVERIFY(client != nullptr);
        // frameMargins stay null until the window manager has reparented the window into its
        // frame.
        QTRY_VERIFY_WITH_TIMEOUT(!form.windowHandle()->frameMargins().isNull(), 5000);
        // As the window manager has it: the client plus the frame it drew.
        QStringList extents;
        // xprop prints the extents after '=' as "left, right, top, bottom"; the read is retried
        // until the window manager has set all four.
        QTRY_COMPARE_WITH_TIMEOUT((extents = xProperty(form, "_NET_FRAME_EXTENTS")
                                                 .section(QLatin1Char('='), 1)
                                                 .split(QLatin1Char(','), Qt::SkipEmptyParts))
                                      .size(),
                                  4, 5000);
        const int left = extents[0].trimmed().toInt();
        const int right = extents[1].trimmed().toInt();
        const int top = extents[2].trimmed().toInt();
        const int bottom = extents[3].trimmed().toInt();
        // A top extent above zero shows that a title bar, and so a real frame, is there.
        QVERIFY(top > 0);
        // Per dimension, the larger of designed and client plus frame. For example, a designed 800
        // by 600, a client of 780 by 560 and extents of 4, 4, 30 and 4 give framed 788 by 594 and
        // whole 800 by 600.
        const QSize designed(form.scaled(e.settings.width), form.scaled(e.settings.height));
        const QSize framed = client->size() + QSize(left + right, top + bottom);
        const QSize whole = designed.expandedTo(framed);
        QTRY_COMPARE_WITH_TIMEOUT(form.frameGeometry().size(), whole, 5000);
        // Qt's own size plus the window manager's extents must give the same whole, so both agree
        // on the frame.
        QCOMPARE(QSize(form.width() + left + right, form.height() + top + bottom), whole);
        QVERIFY2(area->viewport()->width() >= client->width() &&
                     area->viewport()->height() >= client->height(),
                 qPrintable(QStringLiteral("client %1 by %2 in a view of %3 by %4")
                                .arg(client->width())
                                .arg(client->height())
                                .arg(area->viewport()->width())
                                .arg(area->viewport()->height())));
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());

        // The focus through every control leaves every control in its place.
        runInTurn(this, {{QStringLiteral("xdotool"), QStringLiteral("windowactivate"),
                          QStringLiteral("--sync"), idOf(form)}});
        QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), 5000);
        form.Button[36]->setFocus();
        QSet<QWidget*> visited;
        // At most 200 Tab presses, stopping if the focus is lost. After each press, the client
        // must not have been scrolled to bring the focused control into view.
        for (int i = 0; i < 200 && QApplication::focusWidget(); ++i) {
            visited.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(client->pos(), QPoint(0, 0));
        }
        // The Tab cycle must have reached both of these controls; the message gives how many were
        // visited.
        QVERIFY2(visited.contains(form.Eingabe) && visited.contains(form.Button[29]),
                 qPrintable(QString::number(visited.size())));
        // The operator may still make it larger or smaller.
        QVERIFY(form.minimumSize() != form.maximumSize());
    }

    // Keys from the X server, as quick as it takes them: each press clicks
    // its key once, in the order typed.
    void quickTypingFromTheKeyboard() {
        TForm1& form = open(QStringLiteral("emulator-de-chained"));
        const QList<QStringList> commands{{QStringLiteral("xdotool"),
                                           QStringLiteral("windowactivate"),
                                           QStringLiteral("--sync"), idOf(form)}};
        // Deferred to the event loop that QTRY_VERIFY_WITH_TIMEOUT spins, so activation happens
        // while the test waits for it.
        QTimer::singleShot(0, this, [this, commands] { runInTurn(this, commands); });
        QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), 5000);
        form.Button[36]->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form.Button[36]);

        // One character per keystroke that makes a symbol: alt+n three times, alt+g four times, b,
        // alt+a, alt+shift+k, alt+a, b, alt+m and c give these 14. The two Caps_Lock presses give
        // none.
        const QString typed = QStringLiteral("NNNGGGGBAKABMC");
        // B and C alone while a button has the focus; M with Caps Lock on.
        const QStringList keys =
            QStringLiteral("alt+n alt+n alt+n alt+g alt+g alt+g alt+g b alt+a alt+shift+k alt+a b "
                           "Caps_Lock alt+m c Caps_Lock")
                .split(QLatin1Char(' '));
        // A single xdotool run with one millisecond between keys sends them as fast as X takes
        // them.
        runInTurn(this, {QStringList{QStringLiteral("xdotool"), QStringLiteral("key"),
                                     QStringLiteral("--delay"), QStringLiteral("1")} +
                         keys});
        // Waiting for at least as many characters as were typed, and then waiting 300 ms more,
        // lets a doubled or late click show up before the exact comparison.
        QTRY_VERIFY_WITH_TIMEOUT(form.InputText.size() >= static_cast<std::size_t>(typed.size()),
                                 5000);
        // Nor does a late click follow.
        QTest::qWait(300);
        QCOMPARE(QString::fromLatin1(form.InputText), typed);
    }

    // A load by a typed name and Enter, then one click on a key: nothing of
    // the dialog stays to take that click.
    void keyClickAfterTypedLoad() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("text.cif"));
        writeFile(path, "QRS");
        TForm1& form = open(QStringLiteral("emulator-de-chained"));
        runInTurn(this, {{QStringLiteral("xdotool"), QStringLiteral("windowactivate"),
                          QStringLiteral("--sync"), idOf(form)}});
        QTRY_VERIFY_WITH_TIMEOUT(form.isActiveWindow(), 5000);

        // Typed key by key, as the operator does, once the name field has the
        // focus; the completion list opens on the way.
        QObject scope;
        // The timer and its connection belong to scope, so they end with this test. The poll fires
        // every 20 ms until the dialog's name field has the focus inside an active dialog, then
        // stops and types the path only once.
        bool typed = false;
        auto* poll = new QTimer(&scope);
        connect(poll, &QTimer::timeout, &scope, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            const auto* edit =
                dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!edit || !edit->hasFocus() || !dialog->isActiveWindow()) {
                return;
            }
            poll->stop();
            typed = true;
            // The path is typed at 40 ms per character and then confirmed with Return, as a person
            // would, so the completion popup opens along the way.
            runInTurn(this, {{QStringLiteral("xdotool"), QStringLiteral("type"),
                              QStringLiteral("--delay"), QStringLiteral("40"), path},
                             {QStringLiteral("xdotool"), QStringLiteral("key"),
                              QStringLiteral("Return")}});
        });
        poll->start(20);
        // A real click on this button opens the load dialog that the poll answers.
        runInTurn(this, {clickAt(*form.Button[40])});
        // 20 s, because the whole path is typed slowly.
        QTRY_VERIFY_WITH_TIMEOUT(form.Lade->toPlainText().contains(QStringLiteral("QRS")), 20000);
        QVERIFY(typed);
        QCOMPARE(form.LastFileName, path);
        QPushButton* d = keyButton(form, 'D');
        // One real click after the dialog closed must give exactly one D, and no dialog or
        // completion popup may remain.
        runInTurn(this, {clickAt(*d)});
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromLatin1(form.InputText), QStringLiteral("D"), 5000);
        QTest::qWait(300);
        QCOMPARE(QString::fromLatin1(form.InputText), QStringLiteral("D"));
        QCOMPARE(otherWindowsShown(form), QStringList{});
    }

    // Closed by the window manager with help open, the program ends.
    void closingEndsProgram_data() {
        // Each row names the edition and says whether Alt+F4 closes it instead of a close request
        // from the window manager.
        QTest::addColumn<QString>("deliverable");
        QTest::addColumn<bool>("altF4");
        QTest::newRow("close request, German chained") << "emulator-de-chained" << false;
        QTest::newRow("close request, English chained") << "emulator-en-chained" << false;
        QTest::newRow("Alt+F4, German interleaved") << "emulator-de-interleaved" << true;
    }
    void closingEndsProgram() {
        QFETCH(QString, deliverable);
        QFETCH(bool, altF4);
        // startUp, the program's real start path, so the close runs into the program's own exit.
        form_ = startUp(editionNamed(deliverable));
        TForm1& form = *form_;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // This button opens the help window; the test then waits until it is exposed.
        QTest::mouseClick(form.Button[33], Qt::LeftButton);
        QTextBrowser* help = form.helpViewer.window();
        QVERIFY(help != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(help));

        const QString id = idOf(form);
        QList<QStringList> commands;
        if (altF4) {
            commands << QStringList{QStringLiteral("xdotool"), QStringLiteral("windowactivate"),
                                    QStringLiteral("--sync"), id}
                     << QStringList{QStringLiteral("xdotool"), QStringLiteral("key"),
                                    QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")};
        } else {
            // wmctrl -i -c asks the window manager to close the window by its id.
            commands << QStringList{QStringLiteral("wmctrl"), QStringLiteral("-i"),
                                    QStringLiteral("-c"), id};
        }
        // The nested exec ends when the program quits. After ten seconds the timer ends it with
        // code 1 and marks the run as timed out.
        bool timedOut = false;
        QTimer::singleShot(0, this, [this, commands] { runInTurn(this, commands); });
        QTimer::singleShot(10000, this, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        const int rc = QCoreApplication::exec();
        QVERIFY2(!timedOut, "the program still runs");
        QCOMPARE(rc, 0);
        QVERIFY(!form.isVisible());
        // The QPointer turns null when the help window is destroyed, which has to happen together
        // with the form.
        QPointer<QTextBrowser> helpWindow = help;
        form_.reset();
        // The help window goes with the program.
        QVERIFY(helpWindow.isNull());
    }

    // The splash is on the screen, painted, before the main window is built.
    void splashPaintedBeforeMainWindow() {
        bool looked = false;
        bool exposed = false;
        int light = 0;
        int dark = 0;
        int all = 0;
        // The callback gets the splash before the main window exists and records whether the
        // splash is exposed and what the screen shows there.
        form_ = startUp(editionNamed(QStringLiteral("emulator-de-chained")), [&](QWidget& splash) {
            looked = true;
            exposed = splash.windowHandle()->isExposed();
            // What the display shows there, inside the panel's edge.
            const QRect inner =
                QRect(splash.mapToGlobal(QPoint(0, 0)), splash.size()).adjusted(8, 8, -8, -8);
            // Window 0 grabs the screen itself, so this is what the display shows, not what the
            // widget would paint.
            const QImage shown =
                QGuiApplication::primaryScreen()
                    ->grabWindow(0, inner.x(), inner.y(), inner.width(), inner.height())
                    .toImage();
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    // Grey above 160 counts as light and below 80 as dark; anything in between
                    // counts as neither.
                    const int gray = qGray(shown.pixel(x, y));
                    light += gray > 160 ? 1 : 0;
                    dark += gray < 80 ? 1 : 0;
                    ++all;
                }
            }
        });
        QVERIFY(looked);
        QVERIFY(all > 0);
        QVERIFY(exposed);
        // The panel's light face with the black captions on it.
        QVERIFY2(light > all / 2, qPrintable(QStringLiteral("%1 of %2 light").arg(light).arg(all)));
        QVERIFY2(dark > all / 200, qPrintable(QStringLiteral("%1 of %2 dark").arg(dark).arg(all)));
    }
};

// Creates the QApplication that the tests need and runs each private slot in order.
QTEST_MAIN(WindowManagerTest)
#include "window_manager_test.moc"
