#include "platform/mnemonics.h"

#include <QEvent>
#include <QKeyEvent>

#include <utility>

namespace morvek::platform {

namespace {

// The character after the caption's single "&"; "&&" is a literal ampersand.
QChar mnemonicOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&')) {
            continue;
        }
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1);
    }
    return {};
}

} // namespace

MnemonicFilter::MnemonicFilter(QWidget* window, std::vector<QAbstractButton*> keys)
    : window_(window), keys_(std::move(keys)) {
    for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
        button->installEventFilter(this);
    }
}

QAbstractButton* MnemonicFilter::keyFor(QChar c) const {
    if (c.isNull()) {
        return nullptr;
    }
    const QChar wanted = c.toUpper();
    for (QAbstractButton* key : keys_) {
        const QChar m = mnemonicOf(key->text());
        if (!m.isNull() && m.toUpper() == wanted) {
            return key;
        }
    }
    return nullptr;
}

bool MnemonicFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // A dialog that the window parents has buttons of its own that must not
    // type on the keyboard.
    if (!button || button->window() != window_) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Alt+X is Qt's own shortcut; Ctrl and Meta chords are not typing.
    const Qt::KeyboardModifiers chord =
        key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (chord != Qt::NoModifier) {
        return false;
    }
    const QString text = key->text();
    if (text.size() != 1) {
        return false;
    }
    QAbstractButton* target = keyFor(text.at(0));
    if (!target || !target->isEnabled() || !target->isVisibleTo(window_)) {
        return false;
    }
    target->click();
    return true;
}

} // namespace morvek::platform
