/*
 * Runs each emulator build through its window against recorded cipher texts. Each data row opens a
 * form and types the plain text on the on-screen keys. It then compares the program's output
 * buffer, the output box and the end positions. Next it sets every position back to A, switches to
 * deciphering and expects the plain text again. The second test saves text through Button[35] into
 * a temporary directory and compares the file's bytes. The WindowSeams fixture is installed once
 * per run and reset before each test; after each test every queued answer must be used and no
 * error box raised.
 */
#include "panel/tform1.h"
#include "tests/window_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace morvek;
using namespace morvek::fixture;

// Known answers through each program's window, the maintenance key at all A
// as it stands after start-up. Recorded once and fixed for good: saved
// cipher texts depend on each program keeping its stepping scheme.

namespace {

const char* const kPlain =
    "DER_FEIND_STEHT_AN_DER_BRUECKE_BEI_KILOMETER_27_ZURUECK_9_UHR_8_MINUTEN";
const char* const kChained =
    "PD7H8C2NIS6KIO8U8EOFP894I4Q4HC3LGNPIIRS6DCL7H8ZCK9TNKD4Y9BYSM26CU8GOIIB";
const char* const kInterleaved =
    "PCN3PL39Q7NZRAPAYBIIUKYO4PQ3T4G4NRTCHVF73GEY564Q69OCRFFAZQRZ5U3SK9SRD2I";

} // namespace

class PanelKnownAnswersTest : public QObject {
    Q_OBJECT

    WindowSeams seams_;

    static std::unique_ptr<TForm1> open(const char* deliverable) {
        auto form = makeForm(deliverable);
        form->show();
        return form;
    }

private slots:
    void initTestCase() { seams_.install(); }
    void init() { seams_.reset(); }
    void cleanup() {
        // Fails any test that left a queued dialog answer unused; the next line also fails it on
        // any error box.
        seams_.verifyAllAnswered();
        QCOMPARE(seams_.errors.size(), 0);
    }
    void cleanupTestCase() { seams_.uninstall(); }

    void eachProgramEnciphers_data() {
        QTest::addColumn<QString>("deliverable");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Places>("end");
        // The German and English builds of one scheme share the expected output and end positions,
        // so the window's language must not change the cipher.
        const Places chainedEnd{17, 28, 8, 8, 8};
        const Places interleavedEnd{17, 30, 19, 2, 8};
        QTest::newRow("de chained") << "emulator-de-chained" << kChained << chainedEnd;
        QTest::newRow("en chained") << "emulator-en-chained" << kChained << chainedEnd;
        QTest::newRow("de interleaved")
            << "emulator-de-interleaved" << kInterleaved << interleavedEnd;
        QTest::newRow("en interleaved")
            << "emulator-en-interleaved" << kInterleaved << interleavedEnd;
    }

    void eachProgramEnciphers() {
        QFETCH(QString, deliverable);
        QFETCH(QString, output);
        QFETCH(Places, end);
        const auto form = open(deliverable.toUtf8().constData());
        keyText(*form, kPlain);
        QCOMPARE(QString::fromLatin1(form->OutputText), output);
        QCOMPARE(form->Ausgabe->text(), output);
        QCOMPARE(positionsOf(*form), end);

        // And back: the same program deciphers its own text.
        QTest::mouseClick(form->Panel1, Qt::LeftButton);
        // Deciphering must start from the positions enciphering started from, so every position
        // goes back to A before the cipher text is keyed.
        setPositions(*form, kAllAtA);
        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        keyText(*form, output.toLatin1().constData());
        QCOMPARE(QString::fromLatin1(form->OutputText), QString::fromLatin1(kPlain));
    }

    // The saved file's bytes: a deciphered text shows the Y symbol as "_".
    void savedCipherTextBytes_data() {
        QTest::addColumn<bool>("encipher");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        // The enciphered bytes are the first nine characters of kChained, which is the same answer
        // the first test records for this build.
        QTest::newRow("enciphered") << true << "DER_FEIND" << QByteArray("PD7H8C2NI");
        QTest::newRow("deciphered")
            << false << "PD7H8C2NIS6KIO8U" << QByteArray("DER_FEIND_STEHT_");
    }

    void savedCipherTextBytes() {
        QFETCH(bool, encipher);
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto form = open("emulator-de-chained");
        if (!encipher) {
            QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        }
        keyText(*form, input.toLatin1().constData());
        // Queues the name the save dialog answers with; the saved file gets ".cif" added, which is
        // the name opened below.
        seams_.confirm(dir.filePath(QStringLiteral("NACHRICHT")));
        // Button[35] writes the text through the dialog answered above.
        QTest::mouseClick(form->Button[35], Qt::LeftButton);
        QFile file(dir.filePath(QStringLiteral("NACHRICHT.cif")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
};

QTEST_MAIN(PanelKnownAnswersTest)
#include "panel_known_answers_test.moc"
