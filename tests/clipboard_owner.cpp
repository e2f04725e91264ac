// Holds a text on the X clipboard for other programs, as an editor that
// copied does: prints "owner" once it holds it, and keeps it until ended.
// Usage: clipboard_owner <text>
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: clipboard_owner <text>\n");
        return 2;
    }
    QGuiApplication::clipboard()->setText(args.at(1));
    if (!QGuiApplication::clipboard()->ownsClipboard()) {
        std::fprintf(stderr, "clipboard_owner: the clipboard was not taken\n");
        return 1;
    }
    std::printf("owner\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
