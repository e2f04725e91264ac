#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace morvek {

// A raised bar with a centred caption that reports a mouse click anywhere on it.
class ClickPanel : public QLabel {
    Q_OBJECT
public:
    explicit ClickPanel(QWidget* parent = nullptr);

    // One click, as the mouse gives it; an accessibility press comes here.
    Q_INVOKABLE void click() { emit clicked(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace morvek
