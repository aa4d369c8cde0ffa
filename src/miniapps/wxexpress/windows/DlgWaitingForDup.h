#pragma once

#include "ui/BaseDlgOKCancel.h"

#include <QElapsedTimer>
#include <QTimer>

class QLabel;

// A short pause with a reading notice before sending again; it closes itself.
class TDlgWaitingForDup : public TBaseDlgOKCancel
{
    Q_OBJECT

public:
    explicit TDlgWaitingForDup(QWidget* owner);

    void Init_(const QString& text, int milliSeconds);

    QLabel* lblWaiting = nullptr;
    QTimer Timer1;

private:
    void Timer1Timer();

    QElapsedTimer FOldTickCount;
    int FDelayMillSeconds = 0;
};

class TDlgWaitingForDup_UI
{
public:
    static void Show(QWidget* owner, const QString& text, int delayMilliSeconds);
};
