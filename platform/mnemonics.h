#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QWidget>

#include <vector>

namespace morvek::platform {

// Gives "&X" captions the original's behaviour without Alt: while a button or
// radio button of `window` has the focus, typing X (either case) clicks the
// enabled button whose mnemonic is X. Alt+X is Qt's own.
class MnemonicFilter : public QObject {
    Q_OBJECT
public:
    MnemonicFilter(QWidget* window, std::vector<QAbstractButton*> keys);

    // The button whose caption marks `c` (either case) as its mnemonic.
    QAbstractButton* keyFor(QChar c) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::vector<QAbstractButton*> keys_;
};

} // namespace morvek::platform
