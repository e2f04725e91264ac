#pragma once

#include "editions/edition.h"
#include "machine/machine.h"
#include "panel/click_panel.h"
#include "panel/keyboard.h"
#include "platform/file_dialog.h"
#include "platform/help_viewer.h"
#include "platform/memo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace morvek {

struct KeyVerdict;

namespace platform {
class MnemonicFilter;
}

// The operator panel: every control of the machine and the handlers that
// glue them to the Qt-free machine, keys and texts.
class TForm1 : public QWidget, public PanelSettings {
    Q_OBJECT
public:
    // Builds the window for `edition`, then runs the creation handler (the
    // maintenance key) through the error guard.
    explicit TForm1(const Edition& edition, QWidget* parent = nullptr);
    ~TForm1() override;

    const Edition& edition() const { return edition_; }

    // Machine state, owned by the window for the whole run.
    Machine machine;
    std::uint8_t KeyCardValid = 0;
    std::uint8_t DiscsValid = 0;
    std::int32_t ErrorCount = 0;
    std::string InputText;
    std::string OutputText;
    std::string KeyChar;
    QString LastFileName;

    // Controls, named as the designer named them. Button[n] is ButtonN
    // (n = 1..42); ComboBox[k], ComboBoxS[p], ComboBoxSS[p] are indexed from 1.
    Array1<QPushButton*, 42> Button{};
    QPushButton* Btstart = nullptr;
    Array1<QComboBox*, kSymbolCount> ComboBox{};
    Array1<QComboBox*, kPlaceCount> ComboBoxS{};
    Array1<QComboBox*, kPlaceCount> ComboBoxSS{};
    Array1<QLabel*, 33> Label{};
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    ClickPanel* Panel1 = nullptr;
    platform::Memo* Ausgabe = nullptr;
    platform::Memo* Lade = nullptr;
    platform::Memo* Eingabe = nullptr;
    platform::FileDialog OpenDialog1;
    platform::FileDialog SaveDialog1;
    platform::HelpViewer helpViewer;

    // The key-card list label of symbol k.
    static int keyCardLabelNumber(int symbol);

    // Event handlers. Each runs through the error guard when an event
    // raises it; called directly they let errors through.
    void Button36Click(); // maintenance key; also the creation handler
    void Button38Click(); // key check: Button38 and all 36 key lists
    void Button42Click(); // random key
    void Button37Click(); // save key
    void Button39Click(); // load key
    void Button35Click(); // save cipher text
    void Button40Click(); // load cipher text
    void Button41Click(); // automatic processing
    void Button33Click(); // help
    void BtstartClick();  // converter
    void Button29Click(); // exit
    void RadioButton1Click();
    void RadioButton2Click();
    void Panel1Click();
    // The handler of every symbol key, the Y key and the space key.
    void KeyButtonClick(int buttonNumber);

    void Rotation() { machine.Rotation(*this); }
    void TextIO();

    // PanelSettings over the lists and the mode button.
    int keyCardIndex(int symbol) const override;
    int discIndex(int place) const override;
    Positions positions() const override;
    void setPositionIndex(int place, int position) override;
    bool encipherMode() const override;

    // Design pixels to screen pixels (logical DPI / 115).
    int scaled(int designPixels) const;

protected:
    // A window manager may offer a close box or Alt+F4 anyway: closing the
    // window ends the program as Exit does.
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createDiscGroup();
    void createModeGroup();
    void createKeyboard();
    void createTextWindows();
    void createFileColumn();
    void createKeyCardGroup();
    void createShellButtons();
    void applyEditionTexts();
    void applyFrame();
    // The sizeable window's designed size includes the frame, which is known
    // only once a window manager has framed the window.
    void fitFrame();
    void bindEvents();

    QPushButton* makeButton(int number, QWidget* parent, int left, int top, int width, int height);
    QComboBox* makeList(const QString& name, QWidget* parent, int left, int top, int width);
    template <typename Signal, typename Sender, typename Handler>
    void bind(Sender* sender, Signal signal, Handler handler);
    void place(QWidget* widget, int left, int top, int width, int height);
    const KeyDef* keyOfButton(int buttonNumber) const;
    // The key check's lines, gate flags and key-dependent controls.
    void showKeyVerdict(const KeyVerdict& verdict);
    // Both texts and their windows emptied.
    void clearEcho();
    // Both texts shown whole after a run that painted none.
    void showTexts();

    const Edition& edition_;
    double scale_ = 1.0;
    QWidget* client_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    std::unique_ptr<platform::MnemonicFilter> mnemonics_;
    bool frameFitted_ = false;
};

// An edition's or the program's own text, held as UTF-8.
inline QString uiText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The stepping stage of an edition's scheme.
const Stepping& steppingOf(SteppingScheme scheme);

} // namespace morvek
