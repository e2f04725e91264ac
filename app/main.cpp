#include "app/startup.h"

#include <QApplication>

#include <csignal>

int main(int argc, char** argv) {
    // A save beyond the file size limit fails as "File too large" instead of
    // ending the program with its unsaved texts.
    std::signal(SIGXFSZ, SIG_IGN);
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
