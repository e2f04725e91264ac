#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The program takes no arguments: Qt sees the program name alone.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    const morvek::Edition* edition = morvek::findEdition(MORVEK_DELIVERABLE);
    if (edition == nullptr) {
        return 2;
    }
    auto form = morvek::startUp(*edition);
    form->show();
    return QApplication::exec();
}
