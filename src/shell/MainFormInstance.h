#pragma once

class QMainWindow;
class QSplitter;
class QWidget;

// Lets other parts of the program reach the main window's parts without
// knowing the window class.
class TMainFormInstance
{
public:
    QMainWindow* Form = nullptr;
    QWidget* LayoutLeft = nullptr;
    QWidget* pnlBack = nullptr;
    QSplitter* SplitterLeft = nullptr;

    bool LeftPanelVisible() const;
    // Shows or hides the left panel and its splitter together; a shown panel
    // gets 200 pixels of width.
    void SetLeftPanelVisible(bool visible);

    // The instance of this process; none before the main window exists.
    static TMainFormInstance* Global();
    static void SetGlobal(TMainFormInstance* instance);
};
