#pragma once

#include "miniapps/wxexpress/005TrackImport.h"
#include "ui/BaseDlgOKCancel.h"

class QLabel;
class QTableWidget;

// The preview of an import: how the file's columns are taken, its first
// rows, and what would be stored. Nothing is written before "导入".
class TDlgImportData : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    static constexpr int PreviewRows = 10;

    explicit TDlgImportData(QWidget* owner);

    // Shows the file's plan; OK is offered only when it can be stored.
    void Init(const QString& fileName, const std::vector<QVariantList>& rows, const T005TrackImport::Plan& plan);

    QLabel* lblFile = nullptr;
    QTableWidget* gridMapping = nullptr; // one row per column of the file
    QTableWidget* gridRows = nullptr;    // the file's first rows
    QLabel* lblSummary = nullptr;
};

class TDlgImportData_UI
{
public:
    // Asks for a file, previews it and imports it after OK; the ID of the
    // last new track (0 when none was stored).
    static int Show(QWidget* owner);
    // The same for a given file.
    static int ShowFile(QWidget* owner, const QString& fileName);
};
