/*
 * The main window serving as the machine's operator panel. It answers the PanelSettings queries
 * from its combo boxes and radio buttons, and its click handlers drive the machine. A key reaches
 * the lists by hand, by random draw, from the maintenance tables or from a key file. Button38Click
 * then checks it, and only the verdict, with KeyCardValid and DiscsValid both 1, opens the cipher
 * buttons and the keyboard. Each symbol key runs one Rotation and echoes both texts, while
 * Button41Click runs the loaded text as a whole. Failures leave as RangeError or InOutError for
 * the window's error guard.
 */
#include "panel/tform1.h"

#include "keys/key_check.h"
#include "keys/key_file.h"
#include "keys/random_key.h"
#include "platform/application.h"
#include "platform/program_start.h"
#include "texts/automatic.h"
#include "texts/cipher_text.h"
#include "texts/text_file.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <cerrno>
#include <new>
#include <string_view>

namespace morvek {

namespace {

// Qt's encoding of a file name into the local 8-bit form that the std::string file functions take.
std::string localPath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

} // namespace

// The list's selected index, -1 when nothing is selected, which Init's checkedByte turns into a
// RangeError.
int TForm1::keyCardIndex(int symbol) const {
    return ComboBox[symbol]->currentIndex();
}
int TForm1::discIndex(int place) const {
    return ComboBoxS[place]->currentIndex();
}

// Read fresh on every call, so a position the operator changed by hand takes effect at the next
// symbol. An empty list reads -1, which the machine refuses.
Positions TForm1::positions() const {
    Positions out;
    for (int p = 1; p <= kPlaceCount; ++p) {
        out[p] = ComboBoxSS[p]->currentIndex();
    }
    return out;
}

void TForm1::setPositionIndex(int place, int position) {
    ComboBoxSS[place]->setCurrentIndex(position);
}

// RadioButton2 selects encipher and RadioButton1 decipher.
bool TForm1::encipherMode() const {
    return RadioButton2->isChecked();
}

// Every button that uses the key stays disabled and both flags stay 0 until the verdict arrives;
// only showKeyVerdict enables them again.
void TForm1::Button38Click() {
    Eingabe->clearLines();
    for (QWidget* w : {static_cast<QWidget*>(Button[41]), static_cast<QWidget*>(Button[35]),
                       static_cast<QWidget*>(Button[40]), static_cast<QWidget*>(Button[37]),
                       static_cast<QWidget*>(Eingabe), static_cast<QWidget*>(Ausgabe)}) {
        w->setEnabled(false);
    }
    ErrorCount = 0;
    KeyCardValid = 0;
    DiscsValid = 0;
    checkKey(machine, *this, [this](const KeyVerdict& verdict) { showKeyVerdict(verdict); });
}

// The card is judged first: a rejected card ends here with only its line shown, whatever the
// discs' verdict. For example, an accepted card with rejected discs gives two lines, KeyCardValid
// 1 and DiscsValid 0, and the buttons stay off.
void TForm1::showKeyVerdict(const KeyVerdict& verdict) {
    const EditionTexts& t = edition_.texts;
    ErrorCount = verdict.errorCount;
    Ausgabe->clearLines();
    if (!verdict.cardAccepted) {
        Ausgabe->addLine(uiText(t.cardRejected));
        KeyCardValid = 0;
        return;
    }
    Ausgabe->addLine(uiText(t.cardAccepted));
    KeyCardValid = 1;
    if (verdict.discsAccepted) {
        Ausgabe->addLine(uiText(t.discsAccepted));
        DiscsValid = 1;
    } else {
        Ausgabe->addLine(uiText(t.discsRejected));
        DiscsValid = 0;
    }
    if (DiscsValid == 1 && KeyCardValid == 1) {
        for (QWidget* w : {static_cast<QWidget*>(Button[37]), static_cast<QWidget*>(Eingabe),
                           static_cast<QWidget*>(Ausgabe), static_cast<QWidget*>(Button[35]),
                           static_cast<QWidget*>(Button[40]), static_cast<QWidget*>(Button[41])}) {
            w->setEnabled(true);
        }
    }
}

// Button38 is off while the lists change and is enabled again before the check is called, so the
// check runs on the full maintenance key.
void TForm1::Button36Click() {
    Button[37]->setEnabled(false);
    Button[38]->setEnabled(false);
    for (int p = 1; p <= kPlaceCount; ++p) {
        ComboBoxS[p]->setCurrentIndex(kMaintenanceDiscs[static_cast<std::size_t>(p - 1)]);
    }
    for (int k = 1; k <= kSymbolCount; ++k) {
        ComboBox[k]->setCurrentIndex(kMaintenanceCard[static_cast<std::size_t>(k - 1)]);
    }
    Button[38]->setEnabled(true);
    Button38Click();
}

// A drawn key is not checked here; the operator must press Button38 before any text runs. Whether
// the cipher buttons also go off depends on the edition.
void TForm1::Button42Click() {
    DiscsValid = 0;
    KeyCardValid = 0;
    Button[37]->setEnabled(false);
    Button[38]->setEnabled(false);
    if (edition_.randomKeyDisablesCipherButtons) {
        Button[35]->setEnabled(false);
        Button[40]->setEnabled(false);
    }
    auto generator = seededKeyGenerator();
    const DrawnKey key = drawRandomKey(generator);
    for (int k = 1; k <= kSymbolCount; ++k) {
        ComboBox[k]->setCurrentIndex(key.card[static_cast<std::size_t>(k - 1)]);
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        ComboBoxS[p]->setCurrentIndex(key.discs[static_cast<std::size_t>(p - 1)]);
    }
    Button[38]->setEnabled(true);
}

// The file holds machine.KeyRecord, not the lists' current selections.
void TForm1::Button37Click() {
    const QDate today = QDate::currentDate();
    SaveDialog1.setFileName(
        QString::fromStdString(proposedKeyFileName(today.day(), today.month(), today.year())));
    SaveDialog1.setFilter(uiText(edition_.texts.keySaveFilter));
    if (!SaveDialog1.Execute()) {
        return;
    }
    LastFileName = SaveDialog1.fileName();
    writeKeyFile(localPath(LastFileName), machine.KeyRecord);
}

// A cancelled dialog gives Button38 back. Both flags stay 0 either way, so the loaded key must be
// checked before use.
void TForm1::Button39Click() {
    KeyCardValid = 0;
    DiscsValid = 0;
    Button[38]->setEnabled(false);
    Button[37]->setEnabled(false);
    OpenDialog1.setFilter(uiText(edition_.texts.keyLoadFilter));
    if (!OpenDialog1.Execute()) {
        Button[38]->setEnabled(true);
        return;
    }
    LastFileName = OpenDialog1.fileName();
    // A record that cannot be read or shown is refused whole, before
    // anything of it is taken.
    machine.KeyRecord = readKeyFile(localPath(LastFileName));
    // Card entry k selects item k directly (0 the empty item, r symbol r), and disc entry 0..4
    // selects discs 1..5.
    for (int k = 1; k <= kSymbolCount; ++k) {
        ComboBox[k]->setCurrentIndex(machine.KeyRecord.KeyCard[k]);
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        ComboBoxS[p]->setCurrentIndex(machine.KeyRecord.DiscOrder[p]);
    }
    Button[38]->setEnabled(true);
}

// The extension is appended after the dialog, on top of whatever name was chosen.
void TForm1::Button35Click() {
    SaveDialog1.setFileName(uiText(common::kCipherTextProposedName));
    SaveDialog1.setFilter(uiText(edition_.texts.cipherTextFilter));
    if (!SaveDialog1.Execute()) {
        return;
    }
    LastFileName = SaveDialog1.fileName();
    const QString name = LastFileName + uiText(common::kCipherTextExtension);
    saveTextFile(localPath(name), Ausgabe->text().toStdString());
}

void TForm1::Button40Click() {
    OpenDialog1.setFilter(uiText(edition_.texts.cipherTextFilter));
    if (!OpenDialog1.Execute()) {
        return;
    }
    LastFileName = OpenDialog1.fileName();
    const std::string path = localPath(LastFileName);
    // The whole text is read and converted before the window is touched, so
    // that a failure on the way leaves it as it was.
    try {
        Lade->replaceContentIfRoom(QString::fromStdString(loadTextFile(path)));
    } catch (const std::bad_alloc&) {
        // Converted so that the window's guard reports running out of memory, with the path, as an
        // input/output error.
        throw InOutError(ioErrorMessage(ENOMEM) + ": " + path);
    }
}

void TForm1::Button41Click() {
    // The same gate as the keyboard: nothing runs until the last check accepted both card and
    // discs.
    if (!(DiscsValid == 1 && KeyCardValid == 1)) {
        return;
    }
    // Everything the run needs is had before a window or a text changes, so
    // that a run refused for want of memory leaves all as it was.
    const std::string outOfMemory = ioErrorMessage(ENOMEM) + ": " + edition_.texts.automatic;
    AutomaticInput input;
    try {
        const QString loaded = Lade->text();
        // A text shorter than two characters only clears the echo.
        if (loaded.size() < 2) {
            clearEcho();
            return;
        }
        const std::u16string_view text(QStringView(loaded).utf16(),
                                       static_cast<std::size_t>(loaded.size()));
        input = prepareAutomatic(text, machine.SymbolChars, {InputText, OutputText, KeyChar});
    } catch (const std::bad_alloc&) {
        throw InOutError(outOfMemory);
    }
    // Both texts are single lines; Qt's layout cannot recover from running
    // out of memory part-way.
    const std::size_t length = input.keyed.size();
    if (!platform::Memo::roomToLayOut({{length, 0}, {length, 0}})) {
        throw InOutError(outOfMemory);
    }
    // Cleared only once every refusal above is past, so a refused run leaves the old echo shown.
    clearEcho();

    // Nothing is painted during the run: both texts are shown once at its
    // end, and what was keyed up to a refused symbol stays shown.
    try {
        runAutomatic(machine, *this, input, {InputText, OutputText, KeyChar});
    } catch (...) {
        showTexts();
        throw;
    }
    showTexts();
}

void TForm1::clearEcho() {
    InputText.clear();
    OutputText.clear();
    Eingabe->clearLines();
    Ausgabe->clearLines();
}

void TForm1::showTexts() {
    Eingabe->showText(QString::fromLatin1(InputText));
    Ausgabe->showText(QString::fromLatin1(OutputText));
}

// The input echo is painted before Rotation, so if Rotation raises, the keyed character shows
// without an output. The output character is the SymbolChars entry at CipherValue.
void TForm1::TextIO() {
    Eingabe->showText(QString::fromLatin1(InputText));
    Rotation();
    OutputText += machine.SymbolChars[machine.CipherValue];
    Ausgabe->showText(QString::fromLatin1(OutputText));
}

// A linear search of the 31 keys; it returns nullptr for a button number that no key carries, such
// as 29 or 32.
const KeyDef* TForm1::keyOfButton(int buttonNumber) const {
    for (const KeyDef& key : kKeyboard) {
        if (key.button == buttonNumber) {
            return &key;
        }
    }
    return nullptr;
}

void TForm1::KeyButtonClick(int buttonNumber) {
    if (!(DiscsValid == 1 && KeyCardValid == 1)) {
        return;
    }
    // The space key enters symbol Y, echoed as kSpaceChar. An unknown button number raises
    // RangeError before either text changes.
    if (buttonNumber == kSpaceKeyButton) {
        KeyChar.assign(1, kSpaceChar);
        machine.InputSymbol = kSymbolY;
    } else {
        const KeyDef* key = keyOfButton(buttonNumber);
        if (key == nullptr) {
            throw RangeError();
        }
        KeyChar.assign(1, key->character);
        machine.InputSymbol = symbolOfChar(key->character);
    }
    InputText += KeyChar;
    TextIO();
}

// In decipher mode the Y key is keyable and the space key is not; RadioButton2Click swaps them for
// encipher.
void TForm1::RadioButton1Click() {
    Button[kSpaceKeyButton]->setEnabled(false);
    Button[kYKeyButton]->setEnabled(true);
}

void TForm1::RadioButton2Click() {
    Button[kSpaceKeyButton]->setEnabled(true);
    Button[kYKeyButton]->setEnabled(false);
}

void TForm1::Panel1Click() {
    clearEcho();
    Lade->clearLines();
}

void TForm1::Button33Click() {
    platform::setApplicationHelpFile(uiText(common::kHelpFile));
    platform::helpContents(helpViewer);
}

void TForm1::BtstartClick() {
    // Nothing is reported when no converter can be started.
    platform::startProgram(uiText(common::kConverterProgram));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The help window would otherwise keep the program running alone.
    event->accept();
    Button29Click();
}

// Queued, so quit runs from the event loop after the current handler, closeEvent included, has
// returned.
void TForm1::Button29Click() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

} // namespace morvek
