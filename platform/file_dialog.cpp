#include "platform/file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QFileInfo>

#include <utility>

namespace morvek::platform {

namespace {

FileDialog::Answerer& answererStore() {
    static FileDialog::Answerer answerer;
    return answerer;
}

} // namespace

FileDialog::FileDialog(Kind kind, QWidget* parent) : kind_(kind), parent_(parent) {}

void FileDialog::setTestAnswerer(Answerer answerer) {
    answererStore() = std::move(answerer);
}

QStringList FileDialog::toNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // A description without a pattern after it offers nothing to choose.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
        }
        patterns.removeAll(QString());
        if (patterns.isEmpty()) {
            continue;
        }
        // Qt takes the patterns from the parentheses at the end of the entry;
        // most descriptions already end with them and are shown unchanged.
        const QString tail = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        if (description.endsWith(tail)) {
            result << description;
        } else if (description.isEmpty()) {
            result << tail;
        } else {
            result << description + QLatin1Char(' ') + tail;
        }
    }
    return result;
}

QFileDialog* FileDialog::dialog() {
    if (!dialog_) {
        dialog_ = new QFileDialog(parent_);
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        dialog_->setOption(QFileDialog::DontConfirmOverwrite);
        dialog_->setAcceptMode(kind_ == Kind::Open ? QFileDialog::AcceptOpen
                                                   : QFileDialog::AcceptSave);
        // An open dialog also returns the name of a file that does not exist.
        dialog_->setFileMode(QFileDialog::AnyFile);
        // Enter accepts the name while the completion list is open, and the
        // list is a window of its own that the hidden dialog leaves on
        // screen, holding the pointer until the next click closes it.
        QFileDialog* d = dialog_;
        QObject::connect(d, &QDialog::finished, d, [d] {
            for (QCompleter* completer : d->findChildren<QCompleter*>()) {
                if (QAbstractItemView* list = completer->popup(); list->isVisible()) {
                    list->hide();
                }
            }
        });
    }
    return dialog_;
}

bool FileDialog::Execute() {
    if (const Answerer& answerer = answererStore()) {
        std::optional<QString> answer = answerer(*this);
        if (!answer) {
            return false;
        }
        fileName_ = std::move(*answer);
        return true;
    }

    QFileDialog* d = dialog();
    QStringList filters = toNameFilters(filter_);
    // Without a filter every file is offered, not the last run's choice.
    if (filters.isEmpty()) {
        filters << QStringLiteral("*");
    }
    d->setNameFilters(filters);
    if (!fileName_.isEmpty()) {
        const QFileInfo info(fileName_);
        if (fileName_.contains(QLatin1Char('/'))) {
            d->setDirectory(info.absolutePath());
        }
        d->selectFile(info.fileName());
    }
    if (d->exec() != QDialog::Accepted) {
        return false;
    }
    const QStringList chosen = d->selectedFiles();
    if (chosen.isEmpty()) {
        return false;
    }
    fileName_ = chosen.first();
    return true;
}

} // namespace morvek::platform
