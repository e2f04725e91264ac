/*
 * Builds the operator window and sizes it to the screen. The scale is the primary screen's logical
 * DPI over 115, and every design coordinate passes through scaled(). Controls go either straight
 * onto a fixed tool window or onto a fixed-size client widget inside a scroll area. The
 * constructor's steps run in a set order: the create* methods fill Button, Label, ComboBox and the
 * memos, and applyEditionTexts, applyFrame and bindEvents then read those pointers. Once a window
 * manager has framed the sizeable window, the move and resize events call fitFrame, which corrects
 * its size one time.
 */
#include "panel/tform1.h"

#include "fileio/file_io.h"
#include "interleaved/interleaved_stepping.h"
#include "platform/accessible_press.h"
#include "platform/error_box.h"
#include "platform/mnemonics.h"
#include "texts/text_file.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cerrno>
#include <vector>

namespace morvek {

namespace {

// With no primary screen the scale falls back to exactly 1; at 96 logical DPI it is 96 / 115,
// about 0.835.
constexpr double kDesignDpi = 115.0;

// Design geometry shared by every edition (left, top, width, height).
constexpr int kListWidth = 57;
// Left edge of each place's pair of lists, indexed by place - 1; the columns are 64 design pixels
// apart.
constexpr std::array<int, kPlaceCount> kDiscListLeft{8, 72, 136, 200, 264};
constexpr int kKeyWidth = 53;
constexpr int kKeyHeight = 19;
// One pixel wider than kKeyWidth, so neighbouring keys leave a one-pixel gap.
constexpr int kKeyPitch = 54;
// Indexed by KeyDef::row (0..3). A key's left is kKeyRowLeft[row] + column * kKeyPitch, e.g. row
// 1, column 2 gives 9 + 108 = 117.
constexpr std::array<int, 4> kKeyRowTop{128, 152, 174, 194};
constexpr std::array<int, 4> kKeyRowLeft{35, 9, 39, 74};
constexpr int kTextLeft = 8;
constexpr int kTextWidth = 481;
constexpr int kFileColumnLeft = 496;
constexpr int kKeyCardListWidth = 69;
constexpr int kKeyCardLabelWidth = 50;

// Rounds the scaled pixel size half up and never goes below 1, e.g. 16 px at scale 0.835 gives
// 13.36 + 0.5, truncated to 13.
QFont designFont(const QStringList& families, int pixels, double scale) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(std::max(1, static_cast<int>(pixels * scale + 0.5)));
    return font;
}

} // namespace

// Only SteppingScheme::Interleaved selects the interleaved stage; every other scheme gets the
// chained one.
const Stepping& steppingOf(SteppingScheme scheme) {
    return scheme == SteppingScheme::Interleaved ? kInterleavedStepping : kChainedStepping;
}

// Label number 4 is kept for Y, so symbol 1 gets 3 and symbol 2 gets 5. Symbols after Y take
// symbol + 2 and fill the number Y skipped, so the numbers stay contiguous from 3 upward; Labels 1
// and 2 belong to the disc group.
int TForm1::keyCardLabelNumber(int symbol) {
    // Label4 belongs to the Y symbol; the others count on from Label3.
    if (symbol == kSymbolY) {
        return 4;
    }
    return symbol == 1 ? 3 : (symbol < kSymbolY ? symbol + 3 : symbol + 2);
}

// The edition is held by reference, so it must outlive the window. The machine is built on the
// edition's stepping before any control exists.
TForm1::TForm1(const Edition& edition, QWidget* parent)
    : QWidget(parent), machine(steppingOf(edition.stepping)),
      OpenDialog1(platform::FileDialog::Kind::Open, this),
      SaveDialog1(platform::FileDialog::Kind::Save, this), edition_(edition) {
    setObjectName(QStringLiteral("Form1"));
    // Marks the window so that its buttons answer accessibility press requests with a posted
    // click.
    platform::pressAtOnceIn(this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    scale_ = (screen ? screen->logicalDotsPerInch() : kDesignDpi) / kDesignDpi;
    setFont(designFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}, 16, scale_));

    // A tool window holds its controls directly and has no scroll area.
    if (edition_.settings.toolWindow) {
        client_ = this;
    } else {
        // The sizeable window keeps its controls at their designed places and
        // scrolls when made smaller.
        scrollArea_ = new QScrollArea(this);
        scrollArea_->setFrameShape(QFrame::NoFrame);
        // Created without a parent and marked below on its own. Until applyFrame hands it to the
        // scroll area it is a window itself, and the accessibility parent walk stops there.
        client_ = new QWidget;
        client_->setObjectName(QStringLiteral("client"));
        platform::pressAtOnceIn(client_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scrollArea_);
    }

    // The group creators fill the control arrays; applyEditionTexts and bindEvents dereference
    // them, and applyFrame needs client_ and scrollArea_, so these calls must stay in this order.
    createDiscGroup();
    createModeGroup();
    createKeyboard();
    createTextWindows();
    createFileColumn();
    createKeyCardGroup();
    createShellButtons();
    applyEditionTexts();
    applyFrame();
    bindEvents();

    // The creation event.
    platform::guarded(this, [this] { Button36Click(); });
}

TForm1::~TForm1() = default;

// Rounds half away from zero so negative offsets mirror positive ones, e.g. 528 at 0.835 gives 441
// and -3 gives -3.
int TForm1::scaled(int designPixels) const {
    return static_cast<int>(designPixels * scale_ + (designPixels >= 0 ? 0.5 : -0.5));
}

void TForm1::place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
}

// Also records the button in Button[number], which later lookups by number rely on. With
// auto-default off, a focused button does not become the default button.
QPushButton* TForm1::makeButton(int number, QWidget* parent, int left, int top, int width,
                                int height) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("Button%1").arg(number));
    button->setAutoDefault(false);
    place(button, left, top, width, height);
    Button[number] = button;
    return button;
}

QComboBox* TForm1::makeList(const QString& name, QWidget* parent, int left, int top, int width) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    // Room for every symbol plus the blank entry of the key-card lists, so an open list needs no
    // scrolling.
    list->setMaxVisibleItems(kSymbolCount + 1);
    place(list, left, top, width, 24);
    return list;
}

void TForm1::createDiscGroup() {
    GroupBox1 = new QGroupBox(client_);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    place(GroupBox1, 24, 11, 528, 96);

    QStringList symbols;
    for (int k = 1; k <= kSymbolCount; ++k) {
        symbols << QString(QLatin1Char(charOfSymbol(k)));
    }
    // Each place gets a symbol list (ComboBoxSS, top row) and a disc-number list 1..5 (ComboBoxS,
    // lower row). Both start with no selection, index -1.
    for (int p = 1; p <= kPlaceCount; ++p) {
        const int left = kDiscListLeft[static_cast<std::size_t>(p - 1)];
        ComboBoxSS[p] =
            makeList(QStringLiteral("ComboBoxSS%1").arg(p), GroupBox1, left, 24, kListWidth);
        ComboBoxSS[p]->addItems(symbols);
        ComboBoxSS[p]->setCurrentIndex(-1);
        ComboBoxS[p] =
            makeList(QStringLiteral("ComboBoxS%1").arg(p), GroupBox1, left, 56, kListWidth);
        ComboBoxS[p]->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                QStringLiteral("4"), QStringLiteral("5")});
        ComboBoxS[p]->setCurrentIndex(-1);
    }
    const EditionSettings& s = edition_.settings;
    // Both labels take the edition's label2Left; only their widths differ by edition. Their texts
    // and names come in applyEditionTexts.
    Label[1] = new QLabel(GroupBox1);
    place(Label[1], s.label2Left, 28, s.label1Width, 20);
    Label[2] = new QLabel(GroupBox1);
    place(Label[2], s.label2Left, 60, s.label2Width, 20);
}

void TForm1::createModeGroup() {
    GroupBox3 = new QGroupBox(client_);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    place(GroupBox3, 558, 11, 107, 96);
    // The radio buttons belong to the window; the group only frames them.
    RadioButton2 = new QRadioButton(client_);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    place(RadioButton2, 568, 40, 92, 20);
    // Checked before bindEvents connects toggled, so no mode handler runs at creation.
    RadioButton2->setChecked(true);
    RadioButton1 = new QRadioButton(client_);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    place(RadioButton1, 568, 78, edition_.settings.radioButton1Width, 20);
}

void TForm1::createKeyboard() {
    for (const KeyDef& key : kKeyboard) {
        const auto row = static_cast<std::size_t>(key.row);
        QPushButton* button =
            makeButton(key.button, client_, kKeyRowLeft[row] + key.column * kKeyPitch,
                       kKeyRowTop[row], kKeyWidth, kKeyHeight);
        // The leading & makes the key's character its mnemonic; the accessible name below carries
        // the bare character.
        button->setText(QStringLiteral("&") + QLatin1Char(key.character));
        button->setAccessibleName(QStringLiteral("Key %1").arg(QLatin1Char(key.character)));
        button->setFocusPolicy(Qt::StrongFocus);
    }
    // The Y key starts disabled.
    Button[kYKeyButton]->setEnabled(false);
    // The space key sits below the four rows, wider and in a 13-pixel font.
    QPushButton* space = makeButton(kSpaceKeyButton, client_, 123, 218, 222, 23);
    space->setFont(
        designFont({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}, 13, scale_));
    space->setAccessibleName(QStringLiteral("Key Space"));
}

void TForm1::createTextWindows() {
    const EditionSettings& s = edition_.settings;
    Panel1 = new ClickPanel(client_);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    place(Panel1, kTextLeft, 256, kTextWidth, 25);

    Ausgabe = new platform::Memo(/*wrapAnywhere=*/true, /*acceptsEnter=*/false, client_);
    Ausgabe->setObjectName(QStringLiteral("Ausgabe"));
    place(Ausgabe, kTextLeft, 279, kTextWidth, 114);
    Ausgabe->setEnabled(false);

    Lade = new platform::Memo(/*wrapAnywhere=*/false, /*acceptsEnter=*/true, client_);
    Lade->setObjectName(QStringLiteral("Lade"));
    place(Lade, kTextLeft, 400, kTextWidth, s.ladeHeight);

    Eingabe = new platform::Memo(/*wrapAnywhere=*/true, /*acceptsEnter=*/false, client_);
    Eingabe->setObjectName(QStringLiteral("Eingabe"));
    place(Eingabe, kTextLeft, s.eingabeTop, kTextWidth, 114);
    Eingabe->setFont(
        designFont({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")}, 16, scale_));
    Eingabe->setReadOnly(true);
    Eingabe->setEnabled(false);

    // A paste fills the load window as a load does, up to the same cap; a
    // paste into either window is refused where its layout cannot be had.
    const auto roomFor = [](const platform::Memo::TextSize& result) {
        if (!platform::Memo::roomToLayOut({result})) {
            throw InOutError(ioErrorMessage(ENOMEM));
        }
    };
    // The load window first applies the text cap that a load uses, then the layout check. The
    // output window gets only the layout check, and the read-only input window gets none.
    Lade->setPasteCheck([roomFor](const platform::Memo::TextSize& result) {
        refuseTextAboveCap(result.characters);
        roomFor(result);
    });
    Ausgabe->setPasteCheck(roomFor);
}

void TForm1::createFileColumn() {
    const EditionSettings& s = edition_.settings;
    // Which file buttons start enabled, and where some of them sit, depends on the edition.
    makeButton(35, client_, kFileColumnLeft, 320, s.fileButtonWidth, 25)
        ->setEnabled(s.button35Enabled);
    makeButton(41, client_, kFileColumnLeft, 384, s.fileButtonWidth, 25)
        ->setEnabled(s.button41Enabled);
    makeButton(40, client_, kFileColumnLeft, s.button40Top, s.fileButtonWidth, 25)
        ->setEnabled(s.button40Enabled);
    Btstart = new QPushButton(client_);
    Btstart->setObjectName(QStringLiteral("Btstart"));
    Btstart->setAutoDefault(false);
    place(Btstart, kFileColumnLeft, s.btstartTop, s.fileButtonWidth, 25);
}

void TForm1::createKeyCardGroup() {
    GroupBox2 = new QGroupBox(client_);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    place(GroupBox2, 670, 11, 315, 542);

    // The leading empty item makes list index 0 blank and index k symbol k.
    QStringList items{QString()};
    for (int k = 1; k <= kSymbolCount; ++k) {
        items << QString(QLatin1Char(charOfSymbol(k)));
    }
    // Symbols 1..16 in the left column, 17..31 in the right.
    for (int k = 1; k <= kSymbolCount; ++k) {
        const bool left = k <= 16;
        const int row = left ? k - 1 : k - 17;
        const int listLeft = left ? 36 : 195;
        // The left column spreads 16 rows over 388 pixels with integer steps, e.g. row 1 gives 34
        // + 25 = 59 and row 15 gives 422. The right column steps 26, so row 14 gives 401.
        const int top = left ? 34 + row * 388 / 15 : 37 + row * 26;
        ComboBox[k] = makeList(QStringLiteral("ComboBox%1").arg(k), GroupBox2, listLeft, top,
                               kKeyCardListWidth);
        ComboBox[k]->addItems(items);
        ComboBox[k]->setCurrentIndex(-1);

        const int n = keyCardLabelNumber(k);
        auto* label = new QLabel(GroupBox2);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        label->setText(k == kSymbolY ? uiText(common::kYSymbolLabel)
                                     : QStringLiteral("%1 =").arg(QLatin1Char(charOfSymbol(k))));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Right-aligned so the label's text ends 4 pixels before its list.
        place(label, listLeft - kKeyCardLabelWidth - 4, top + 2, kKeyCardLabelWidth, 20);
        // Names the list to an outside driver, whose own name is its value.
        label->setBuddy(ComboBox[k]);
        Label[n] = label;
    }
    makeButton(42, GroupBox2, 6, 466, 145, 25);
    makeButton(36, GroupBox2, 6, 496, 145, 25);
    // Key check and key save start disabled.
    makeButton(38, GroupBox2, 156, 439, 148, 25)->setEnabled(false);
    makeButton(37, GroupBox2, 156, 466, 148, 25)->setEnabled(false);
    makeButton(39, GroupBox2, 156, 496, 148, 25);
}

void TForm1::createShellButtons() {
    const EditionSettings& s = edition_.settings;
    makeButton(29, client_, 673, s.button29Top, 100, 36);
    makeButton(33, client_, 886, s.button33Top, 100, 34);
}

void TForm1::applyEditionTexts() {
    const EditionTexts& t = edition_.texts;
    setWindowTitle(uiText(t.windowCaption));
    GroupBox1->setTitle(uiText(t.discGroup));
    Label[1]->setText(uiText(t.positionLabel));
    // The disc-group labels are named here, after their texts, rather than at creation.
    Label[1]->setObjectName(QStringLiteral("Label1"));
    Label[2]->setText(uiText(t.discLabel));
    Label[2]->setObjectName(QStringLiteral("Label2"));
    GroupBox3->setTitle(uiText(common::kModeGroup));
    RadioButton2->setText(uiText(t.encipherMode));
    RadioButton1->setText(uiText(t.decipherMode));
    Button[kSpaceKeyButton]->setText(uiText(t.spaceKey));
    Panel1->setText(uiText(t.clearPanel));
    // Each memo's first line is also used as its accessible name below.
    Ausgabe->addLine(uiText(t.outputFirstLine));
    Lade->addLine(uiText(t.loadFirstLine));
    Eingabe->addLine(uiText(t.inputFirstLine));
    // A text window has no caption; an outside driver knows it by the line
    // it starts with.
    Ausgabe->setAccessibleName(uiText(t.outputFirstLine));
    Lade->setAccessibleName(uiText(t.loadFirstLine));
    Eingabe->setAccessibleName(uiText(t.inputFirstLine));
    Button[35]->setText(uiText(t.saveCipherText));
    Button[41]->setText(uiText(t.automatic));
    Button[40]->setText(uiText(t.loadCipherText));
    Btstart->setText(uiText(t.startConverter));
    GroupBox2->setTitle(uiText(t.keyCardGroup));
    Button[38]->setText(uiText(t.checkKey));
    Button[37]->setText(uiText(t.saveKey));
    Button[39]->setText(uiText(t.loadKey));
    Button[42]->setText(uiText(t.randomKey));
    Button[36]->setText(uiText(t.maintenanceKey));
    Button[33]->setText(uiText(t.help));
    Button[29]->setText(uiText(common::kExit));
}

void TForm1::applyFrame() {
    const EditionSettings& s = edition_.settings;
    // No system menu and no close box in any edition.
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (s.toolWindow) {
        // Not Qt::Tool: most task bars leave utility windows out, and the
        // running machine must be found there.
        setWindowFlags(Qt::Window | flags);
        // The tool window's designed size is fixed and cannot be changed by the user.
        setFixedSize(scaled(s.width), scaled(s.height));
    } else {
        // Minimise and maximise buttons would bring the system menu back.
        setWindowFlags(Qt::Window | flags);
        // The layout needs the room of the tallest designed control.
        client_->setFixedSize(scaled(999), scaled(643));
        scrollArea_->setWidget(client_);
        // The whole window, frame included, until the frame is known.
        resize(scaled(s.width), scaled(s.height));
    }
    // Both window kinds open at the edition's scaled position.
    move(scaled(s.left), scaled(s.top));
}

// Runs once, only for the sizeable window, once a native window exists and reports non-zero frame
// margins; before that it returns and waits for the next move or resize. Example at scale 1: a
// frame of 4 pixels per side turns a design width of 1003 into 995, which the client's 999 then
// raises to 999.
void TForm1::fitFrame() {
    if (frameFitted_ || edition_.settings.toolWindow || !windowHandle()) {
        return;
    }
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) {
        return;
    }
    frameFitted_ = true;
    const EditionSettings& s = edition_.settings;
    // A frame thicker than the design allowed for makes the window larger,
    // not the view smaller: the controls stay whole and in their places.
    const QSize designed(scaled(s.width) - frame.left() - frame.right(),
                         scaled(s.height) - frame.top() - frame.bottom());
    resize(designed.expandedTo(client_->size()));
}

// The frame can become known on either a move or a resize, so both events try fitFrame.
void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitFrame();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitFrame();
}

// Every bound handler runs inside the error guard; the handler is copied into the connection, and
// the inner lambda uses that copy.
template <typename Signal, typename Sender, typename Handler>
void TForm1::bind(Sender* sender, Signal signal, Handler handler) {
    connect(sender, signal, this, [this, handler] { platform::guarded(this, [&] { handler(); }); });
}

void TForm1::bindEvents() {
    for (const KeyDef& key : kKeyboard) {
        bind(Button[key.button], &QPushButton::clicked,
             [this, n = key.button] { KeyButtonClick(n); });
    }
    // The space key shares the symbol keys' handler.
    bind(Button[kSpaceKeyButton], &QPushButton::clicked,
         [this] { KeyButtonClick(kSpaceKeyButton); });

    // A choice by the operator; a selection written by the program raises nothing.
    for (int k = 1; k <= kSymbolCount; ++k) {
        bind(ComboBox[k], &QComboBox::activated, [this] { Button38Click(); });
    }
    for (int p = 1; p <= kPlaceCount; ++p) {
        // Changing a disc number also runs the key check; the symbol lists ComboBoxSS are not
        // bound here.
        bind(ComboBoxS[p], &QComboBox::activated, [this] { Button38Click(); });
    }
    bind(Button[38], &QPushButton::clicked, [this] { Button38Click(); });
    bind(Button[36], &QPushButton::clicked, [this] { Button36Click(); });
    bind(Button[42], &QPushButton::clicked, [this] { Button42Click(); });
    bind(Button[37], &QPushButton::clicked, [this] { Button37Click(); });
    bind(Button[39], &QPushButton::clicked, [this] { Button39Click(); });
    bind(Button[35], &QPushButton::clicked, [this] { Button35Click(); });
    bind(Button[40], &QPushButton::clicked, [this] { Button40Click(); });
    bind(Button[41], &QPushButton::clicked, [this] { Button41Click(); });
    bind(Button[33], &QPushButton::clicked, [this] { Button33Click(); });
    bind(Btstart, &QPushButton::clicked, [this] { BtstartClick(); });
    bind(Button[29], &QPushButton::clicked, [this] { Button29Click(); });
    // The click of a mode button comes when it becomes checked.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            platform::guarded(this, [this] { RadioButton1Click(); });
        }
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            platform::guarded(this, [this] { RadioButton2Click(); });
        }
    });
    bind(Panel1, &ClickPanel::clicked, [this] { Panel1Click(); });

    // Only the keyboard's symbol keys go to the mnemonic filter; the space key and the other
    // buttons are left out.
    std::vector<QAbstractButton*> keys;
    for (const KeyDef& key : kKeyboard) {
        keys.push_back(Button[key.button]);
    }
    mnemonics_ = std::make_unique<platform::MnemonicFilter>(this, keys);
}

} // namespace morvek
