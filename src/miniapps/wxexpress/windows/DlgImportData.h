#pragma once

#include "miniapps/wxexpress/logic/005TrackImport.h"
#include "ui/BaseDlgOKCancel.h"

class QLabel;
class QPushButton;
class QTableWidget;

// The preview of an import: how the file's columns are taken, its first
// rows, and what would be stored. Nothing is written before "导入". With
// refused rows "导入" stays off (all or none), the refused rows are listed
// with their row numbers and reasons, and "只导入正确的行" is the explicit
// choice of storing the others.
class TDlgImportData : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    static constexpr int PreviewRows = T005TrackImport::PreviewRows;
    // The result of "只导入正确的行".
    static constexpr int mrGoodRows = 100;

    explicit TDlgImportData(QWidget* owner);

    // Shows the file's plan; OK is offered only when it can be stored.
    void Init(const QString& fileName, const T005TrackImport::Plan& plan);

    QLabel* lblFile = nullptr;
    QTableWidget* gridMapping = nullptr; // one row per column of the file
    QTableWidget* gridRows = nullptr;    // the file's first rows
    QLabel* lblSummary = nullptr;
    QTableWidget* gridRefused = nullptr; // the refused rows: row number, reason
    QPushButton* btnImportGood = nullptr;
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

// The receivers waiting for a waybill number: listed, and cleared on 清空.
class TDlgReceiverQueue : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    explicit TDlgReceiverQueue(QWidget* owner);

    // Lists the queue as the database holds it.
    void Reload();

    QTableWidget* gridQueue = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* btnClear = nullptr;

private:
    void clearQueue();
};

class TDlgReceiverQueue_UI
{
public:
    static void Show(QWidget* owner);
};
