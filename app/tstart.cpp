/*
 * Builds the splash window: a fixed-size tool window holding a raised frame with three captions.
 * Every size and position is designed for 115 logical dots per inch and scaled to the primary
 * screen. makeLabel creates each caption with its font families and scaled pixel size. The
 * constructor then shrinks the third caption's font until its text fits the label's width, and
 * centres the window on the screen.
 */
#include "app/tstart.h"

#include "editions/edition.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace morvek {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const char* caption,
                  const QStringList& families, int pixels, double scale) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font;
    font.setFamilies(families);
    // Adding 0.5 before truncating rounds to the nearest pixel for positive sizes: 26 px at scale
    // 1.25 gives 32.5 + 0.5, so 33.
    font.setPixelSize(static_cast<int>(pixels * scale + 0.5));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: black"));
    return label;
}

} // namespace

TStart::TStart(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(QString::fromUtf8(common::kSplashCaption));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A screen at 144 dpi gives a scale of about 1.25. Without a primary screen the scale is 1, so
    // the designed sizes are kept.
    const double scale = (screen ? screen->logicalDotsPerInch() : 115.0) / 115.0;
    auto s = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
    setFixedSize(s(524), s(257));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(0, 0, s(521), s(257));

    const QStringList arial{QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
    Label1 = makeLabel(Panel1, "Label1", common::kSplashLine1, arial, 26, scale);
    Label1->setGeometry(s(64), s(16), s(417), s(31));
    Label2 = makeLabel(Panel1, "Label2", common::kSplashLine2, arial, 32, scale);
    Label2->setGeometry(s(112), s(64), s(297), s(36));
    // The display font of the original is not free; any font with Cyrillic
    // letters shows the same caption.
    Label3 =
        makeLabel(Panel1, "Label3", common::kSplashLine3,
                  {QStringLiteral("Cyrillic-Normal"), QStringLiteral("DejaVu Sans")}, 26, scale);
    Label3->setGeometry(s(144), s(112), s(175), s(31));
    // The stand-in font is wider than the original's; the whole caption must
    // show in the designed width.
    QFont cyrillic = Label3->font();
    // The width is read from the label's geometry set just above, so that step must come first.
    // The loop takes one pixel off at a time and stops at 8 px, even if the text still overflows
    // there.
    while (cyrillic.pixelSize() > 8 &&
           QFontMetrics(cyrillic).horizontalAdvance(Label3->text()) > Label3->width()) {
        cyrillic.setPixelSize(cyrillic.pixelSize() - 1);
    }
    Label3->setFont(cyrillic);

    if (screen) {
        // Puts the window's centre on the centre of the whole screen geometry. Without a screen
        // the window keeps its default position.
        move(screen->geometry().center() - rect().center());
    }
}

} // namespace morvek
