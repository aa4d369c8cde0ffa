#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTimer;
class TElidedLabel;
class TVorlLinkLabel;

// The bar at the bottom of the main window: a link to the maker's web site,
// a middle panel that takes the remaining width (the number of tracks listed
// and the database file), extra panels of the configuration, and the date,
// time and weekday, refreshed every 300 ms.
class TFrameStatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameStatusBar(QWidget* parent = nullptr);
    ~TFrameStatusBar() override;

    // The bar of the main window; none while there is none.
    static TFrameStatusBar* Global();

    // The panel that takes the remaining width (1, the middle one, at start).
    int MainPanelIndex() const { return FMainPanelIndex; }
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    QWidget* Panel(int index) const { return m_panels.value(index); }

    // A panel of that width just before the date-time panel.
    QLabel* AddStatusPanel(int width);
    // "StatusBarWidths": widths separated by ","; empty or "none" adds none.
    void AddStatusPanels(const QString& widths);
    // The widths AddStatusPanels adds for a text.
    static QList<int> ParseStatusBarWidths(const QString& widths);

    // The middle panel's text (MiddleStatusText).
    void Display_Middle(const QString& text);
    QString MiddleText() const;
    // The middle panel as the program fills it: the tracks the list shows and
    // the database file. The list window calls SetListedCount after each
    // (re)load; the main window sets the file once it is open.
    static void SetListedCount(int count);
    static void SetDatabaseFile(const QString& fdbPath);
    // The database server's state ("数据库服务器：…（已连接）"), after the
    // file; empty for none.
    static void SetConnectionState(const QString& text);
    // Work going on beside the window ("正在定时备份数据库..."), shown first
    // in the middle panel; empty for none.
    static void SetBusyText(const QString& text);
    // Other work going on beside the window, by its name ("keys"): its text
    // after the busy one, until it is set empty.
    static void SetWorkText(const QString& work, const QString& text);
    QString WorkText(const QString& work) const { return m_workTexts.value(work); }

    void Display_CurrentDateTime();
    QString DateTimeText() const;
    // "2024-05-06 18:30 星期一"
    static QString ClockText(const QDateTime& now);

    QTimer* TimerClock = nullptr;
    TVorlLinkLabel* lblWebsite = nullptr;
    QLabel* lblDateTime = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* addPanel(int index, int width);
    void relayout();
    void refreshMiddle();
    QString m_connectionState;
    QString m_busyText;
    QMap<QString, QString> m_workTexts;

    int FMainPanelIndex = 1;
    QWidget* StatusBar1 = nullptr;
    QHBoxLayout* m_row = nullptr;
    QList<QWidget*> m_panels;
    QWidget* FWebsitePanel = nullptr;
    TElidedLabel* FMiddlePanel = nullptr;
    QWidget* FDateTimePanel = nullptr;
    int m_listedCount = -1;
    QString m_fdbPath;
};
