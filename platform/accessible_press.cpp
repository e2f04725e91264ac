#include "platform/accessible_press.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>

namespace morvek::platform {

namespace {

const char* const kPressAtOnce = "morvekPressAtOnce";

QString withoutMnemonic(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

QAccessible::Role roleOf(const QWidget* w) {
    if (qobject_cast<const QRadioButton*>(w)) {
        return QAccessible::RadioButton;
    }
    if (qobject_cast<const QAbstractButton*>(w)) {
        return QAccessible::Button;
    }
    return QAccessible::StaticText;
}

class PressAtOnceInterface : public QAccessibleWidget {
public:
    explicit PressAtOnceInterface(QWidget* w) : QAccessibleWidget(w, roleOf(w)) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? withoutMnemonic(caption()) : name;
        }
        case QAccessible::Accelerator: {
            const QKeySequence key = QKeySequence::mnemonic(caption());
            return key.isEmpty() ? QString() : key.toString(QKeySequence::NativeText);
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        if (const auto* b = button()) {
            st.pressed = b->isDown();
            if (b->isCheckable()) {
                st.checkable = true;
                st.checked = b->isChecked();
            }
            if (const auto* push = qobject_cast<const QPushButton*>(b); push && push->isDefault()) {
                st.defaultButton = true;
            }
        }
        return st;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            names << ownAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != ownAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (!widget()->isEnabled()) {
            return;
        }
        // The caller has its answer before the click runs: a button that
        // opens a modal dialog or runs a long job would hold it. Posted
        // calls run in the order pressed; one whose widget is gone by then
        // is dropped with it.
        QWidget* w = widget();
        QMetaObject::invokeMethod(
            w, [w] { clickNow(w); }, Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == ownAction()) {
            const QString accel = text(QAccessible::Accelerator);
            if (!accel.isEmpty()) {
                return {accel};
            }
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // As a mouse click would, a control disabled meanwhile does nothing.
    static void clickNow(QWidget* w) {
        if (!w->isEnabled()) {
            return;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->click();
        } else {
            QMetaObject::invokeMethod(w, "click", Qt::DirectConnection);
        }
    }

    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
    QString caption() const { return widget()->property("text").toString(); }
    // A checkable control is toggled, every other one pressed, as Qt names them.
    QString ownAction() const {
        const QAbstractButton* b = button();
        return b && b->isCheckable() ? toggleAction() : pressAction();
    }
};

// Push and radio buttons and any other widget with a click() slot, inside a
// container that asks for it, up to the window that holds them: a dialog's
// buttons keep Qt's own interface.
bool pressesAtOnce(const QWidget* w) {
    if (w->isWindow()) {
        return false;
    }
    if (!qobject_cast<const QPushButton*>(w) && !qobject_cast<const QRadioButton*>(w) &&
        (qobject_cast<const QAbstractButton*>(w) ||
         w->metaObject()->indexOfMethod("click()") < 0)) {
        return false;
    }
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (p->property(kPressAtOnce).toBool()) {
            return true;
        }
        if (p->isWindow()) {
            break;
        }
    }
    return false;
}

QAccessibleInterface* pressAtOnceFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    return w && pressesAtOnce(w) ? new PressAtOnceInterface(w) : nullptr;
}

} // namespace

void pressAtOnceIn(QWidget* container) {
    // Installed once; the latest factory is asked first, ahead of Qt's own.
    static const bool installed = [] {
        QAccessible::installFactory(pressAtOnceFactory);
        return true;
    }();
    (void)installed;
    container->setProperty(kPressAtOnce, true);
}

} // namespace morvek::platform
