#pragma once

#include "data/TableExport.h"

#include <optional>

class QWidget;

// The save dialog of every export: the formats' filter entries, Excel first,
// a preset name of the stem and the time, and the extension that follows
// the chosen entry. The answer is the file and format to write (a typed
// extension chooses the format); none when cancelled or left empty.
class TExportSaveDialog
{
public:
    static std::optional<TTableExport::SaveTarget> Ask(QWidget* parent, const QString& presetStem);
};
