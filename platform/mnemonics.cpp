#include "platform/mnemonics.h"

#include <QCoreApplication>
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
    // Alt+X must be seen before whatever control has the focus takes it, and
    // before Qt's shortcut map does.
    QCoreApplication::instance()->installEventFilter(this);
}

MnemonicFilter::~MnemonicFilter() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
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

QAbstractButton* MnemonicFilter::keyOfPress(QObject* watched, const QKeyEvent& key) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    // A dialog that the window parents has controls of its own that must not
    // type on the keyboard.
    if (!widget || widget->window() != window_) {
        return nullptr;
    }
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ControlModifier | Qt::MetaModifier)) {
        return nullptr;
    }
    if (mods & Qt::AltModifier) {
        // With Alt the key code names the letter whatever Shift and Caps Lock
        // make of the text; letters and digits have their ASCII codes.
        const int code = key.key();
        if ((code >= Qt::Key_0 && code <= Qt::Key_9) || (code >= Qt::Key_A && code <= Qt::Key_Z)) {
            return keyFor(QChar(code));
        }
        return key.text().size() == 1 ? keyFor(key.text().at(0)) : nullptr;
    }
    if ((mods & ~Qt::ShiftModifier) != Qt::NoModifier) {
        return nullptr;
    }
    // Without Alt only a control that takes no typed characters passes them
    // on to the keys.
    if (!qobject_cast<QAbstractButton*>(widget) || key.type() != QEvent::KeyPress) {
        return nullptr;
    }
    return key.text().size() == 1 ? keyFor(key.text().at(0)) : nullptr;
}

bool MnemonicFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    QAbstractButton* target = keyOfPress(watched, *key);
    if (!target) {
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Taken as the focus control's own key, so the press comes here.
        key->accept();
        return true;
    }
    // A disabled key answers nothing, and the press goes nowhere else.
    if (target->isEnabled() && target->isVisibleTo(window_)) {
        target->click();
    }
    return true;
}

} // namespace morvek::platform
