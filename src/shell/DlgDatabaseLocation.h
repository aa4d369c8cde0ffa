#pragma once

#include "ui/BaseDlgOKCancel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDatabaseLocation;

// "数据库位置": the embedded file in the program folder or a Firebird
// server shared by several desks, with its login. A server is tested before
// OK stores it; the change takes effect at the next start.
class TDlgDatabaseLocation : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    TDlgDatabaseLocation(QWidget* owner, const TDatabaseLocation& location);

    // The location the controls show.
    TDatabaseLocation Location() const;
    // Tests the server the controls name; shows the outcome in lblTestResult.
    bool TestConnection();

    QRadioButton* rbLocalFile = nullptr;
    QRadioButton* rbServer = nullptr;
    QLineEdit* edtServer = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPassword = nullptr;
    QPushButton* btnTest = nullptr;
    QLabel* lblTestResult = nullptr;

protected:
    void btnOKClick() override;

private:
    void updateEnabled();
};

class TDlgDatabaseLocation_UI
{
public:
    // On Options.ini of the program folder; true when OK stored a location.
    static bool Show(QWidget* owner);
};
