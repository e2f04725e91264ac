#include "editions/edition.h"
#include "panel/keyboard.h"
#include "panel/tform1.h"
#include "platform/error_box.h"
#include "platform/file_dialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace morvek;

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

using Ints = QList<int>;

// The on-screen key of a character, as the operator sees it.
QPushButton* keyOf(const TForm1& form, char c) {
    if (c == kSpaceChar) {
        return form.Button[kSpaceKeyButton];
    }
    for (const KeyDef& key : kKeyboard) {
        if (key.character == c) {
            return form.Button[key.button];
        }
    }
    return nullptr;
}

Ints positionsShown(const TForm1& form) {
    Ints out;
    for (int p = 1; p <= kPlaceCount; ++p) {
        out << form.ComboBoxSS[p]->currentIndex();
    }
    return out;
}

} // namespace

class PanelKnownAnswersTest : public QObject {
    Q_OBJECT

    QStringList errors_;
    std::optional<QString> saveAs_;

    std::unique_ptr<TForm1> open(const QString& deliverable) {
        const Edition* edition = findEdition(deliverable.toStdString());
        if (edition == nullptr) {
            return nullptr;
        }
        auto form = std::make_unique<TForm1>(*edition);
        form->show();
        return form;
    }

    static void type(const TForm1& form, const char* text) {
        for (const char* c = text; *c != '\0'; ++c) {
            QPushButton* key = keyOf(form, *c);
            QVERIFY2(key != nullptr && key->isEnabled(), qPrintable(QString(QLatin1Char(*c))));
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }

private slots:
    void initTestCase() {
        platform::setApplicationTitle(QStringLiteral("Morvek"));
        platform::FileDialog::setTestAnswerer(
            [this](const platform::FileDialog&) { return saveAs_; });
        platform::setErrorBoxHook([this](const QString&, const QString& text) { errors_ << text; });
    }

    void init() {
        errors_.clear();
        saveAs_.reset();
    }

    void eachProgramEnciphers_data() {
        QTest::addColumn<QString>("deliverable");
        QTest::addColumn<QString>("output");
        QTest::addColumn<Ints>("end");
        const Ints chainedEnd{17, 28, 8, 8, 8};
        const Ints interleavedEnd{17, 30, 19, 2, 8};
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
        QFETCH(Ints, end);
        const auto form = open(deliverable);
        QVERIFY(form != nullptr);
        type(*form, kPlain);
        QCOMPARE(QString::fromLatin1(form->OutputText), output);
        QCOMPARE(form->Ausgabe->text(), output);
        QCOMPARE(positionsShown(*form), end);

        // And back: the same program deciphers its own text.
        QTest::mouseClick(form->Panel1, Qt::LeftButton);
        for (int p = 1; p <= kPlaceCount; ++p) {
            form->ComboBoxSS[p]->setCurrentIndex(8); // A
        }
        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        type(*form, output.toLatin1().constData());
        QCOMPARE(QString::fromLatin1(form->OutputText), QString::fromLatin1(kPlain));
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'\n')));
    }

    // The saved file's bytes: a deciphered text shows the Y symbol as "_".
    void savedCipherTextBytes_data() {
        QTest::addColumn<bool>("encipher");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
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
        const auto form = open(QStringLiteral("emulator-de-chained"));
        QVERIFY(form != nullptr);
        if (!encipher) {
            QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        }
        type(*form, input.toLatin1().constData());
        saveAs_ = dir.filePath(QStringLiteral("NACHRICHT"));
        QTest::mouseClick(form->Button[35], Qt::LeftButton);
        QFile file(dir.filePath(QStringLiteral("NACHRICHT.cif")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(u'\n')));
    }
};

QTEST_MAIN(PanelKnownAnswersTest)
#include "panel_known_answers_test.moc"
