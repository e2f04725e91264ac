#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace morvek::platform {

// The original's file dialog: no options, no default extension, no overwrite
// question, an open dialog that returns names of files that do not exist,
// and a FileName kept from the last confirmed run.
class FileDialog {
public:
    enum class Kind { Open, Save };

    FileDialog(Kind kind, QWidget* parent);

    // "desc|pattern|desc|pattern", as the original wrote filters.
    void setFilter(const QString& filter) { filter_ = filter; }
    const QString& filter() const { return filter_; }
    void setFileName(const QString& name) { fileName_ = name; }
    const QString& fileName() const { return fileName_; }
    Kind kind() const { return kind_; }

    // Runs the dialog modally. True when the operator confirmed a name, which
    // fileName() then returns exactly as chosen or typed.
    bool Execute();

    // The real dialog, built at its first use.
    QFileDialog* dialog();

    // A test answers every dialog through this hook: the name to confirm, or
    // nullopt for cancel. An empty hook restores the real dialog.
    using Answerer = std::function<std::optional<QString>(const FileDialog&)>;
    static void setTestAnswerer(Answerer answerer);

    // "desc|pattern|..." to Qt name filters ("desc (pattern)").
    static QStringList toNameFilters(const QString& filter);

private:
    Kind kind_;
    QWidget* parent_;
    QString filter_;
    QString fileName_;
    QPointer<QFileDialog> dialog_;
};

} // namespace morvek::platform
