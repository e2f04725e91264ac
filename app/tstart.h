#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace morvek {

// The splash window shown while the program starts.
class TStart : public QWidget {
    Q_OBJECT
public:
    explicit TStart(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
};

} // namespace morvek
