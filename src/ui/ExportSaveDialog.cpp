/*
 * Asks the user where to save an export and turns the answer into a file and format. The preset
 * name, suffix and filter list are set before the modal run, and the typed path is read back
 * afterwards.
 */
#include "ui/ExportSaveDialog.h"

#include "settings/Clock.h"
#include "ui/ModalDialog.h"

#include <QFileDialog>

std::optional<TTableExport::SaveTarget> TExportSaveDialog::Ask(QWidget* parent, const QString& presetStem)
{
    const QStringList filters = TTableExport::DialogFilters();
    // A filter text that isn't in the list arrives as index -1.
    const auto formatOfFilter = [&filters](const QString& filter) {
        return TTableExport::FormatOfFilterIndex(static_cast<int>(filters.indexOf(filter)));
    };
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(TTableExport::Extension(TTableExport::Format::Excel));
    dialog.selectFile(QStringLiteral("%1_%2.%3")
                          .arg(presetStem, TClock::Now().toString(QStringLiteral("yyyyMMdd_HHmmss")),
                               TTableExport::Extension(TTableExport::Format::Excel)));
    // Both captures are references to locals, valid because the modal run ends before this
    // function returns.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &formatOfFilter](const QString& filter) {
        dialog.setDefaultSuffix(TTableExport::Extension(formatOfFilter(filter)));
    });
    if (TxModalDialog::Exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    const TTableExport::Format chosen = formatOfFilter(dialog.selectedNameFilter());
    // A name typed without extension gets the chosen format's one.
    dialog.setDefaultSuffix(TTableExport::Extension(chosen));
    // The suffix is added when the names are read, so it has to be set first.
    const QString typed = dialog.selectedFiles().value(0);
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    return TTableExport::SaveTargetOf(typed, chosen);
}
