#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QWidget>

#include <vector>

namespace morvek::platform {

// Gives "&X" captions the original's behaviour: Alt+X (with or without Shift
// or Caps Lock) from any control of `window`, and X alone (either case) while
// a button or radio button of `window` has the focus, click the enabled
// button whose mnemonic is X at once, one click per press. Qt's own mnemonic
// shortcut is held off: it clicks through an animation about 100 ms later,
// which swallows a quick repeat and lets a later key overtake.
class MnemonicFilter : public QObject {
    Q_OBJECT
public:
    MnemonicFilter(QWidget* window, std::vector<QAbstractButton*> keys);
    ~MnemonicFilter() override;

    // The button whose caption marks `c` (either case) as its mnemonic.
    QAbstractButton* keyFor(QChar c) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The key that this press or shortcut override names, if any.
    QAbstractButton* keyOfPress(QObject* watched, const QKeyEvent& key) const;

    QWidget* window_;
    std::vector<QAbstractButton*> keys_;
};

} // namespace morvek::platform
