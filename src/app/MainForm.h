#pragma once

#include <QMainWindow>

// The program's main window.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);

    // "Quorvel·微信扫码寄件 V1.0.8  Quorvel网址：https://… "
    static QString MakeCaption();

    // Verifies the maker record, shows the window and runs the message loop.
    static void Run();
};
