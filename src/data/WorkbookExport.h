#pragma once

#include "data/TableExport.h"

// The Excel (xlsx) writer of exported lists. The workbook is written under
// a temporary name beside the target, read back whole and synced to disk
// before it is renamed over the target: an export that fails anywhere (a
// disk that fills up while the library assembles the workbook, a library
// error) removes what it wrote and leaves an old file as it was, and one
// that succeeds leaves a complete workbook.
class TWorkbookExport
{
public:
    // As TTableExport::Write for Format::Excel.
    static bool Write(const QStringList& captions, const TTableExport::RowReader& rows, const QString& fileName,
                      const QList<int>& widths, const QList<TTableExport::CellKind>& kinds, QString* error);
};
