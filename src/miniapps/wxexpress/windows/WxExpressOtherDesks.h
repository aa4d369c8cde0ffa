#pragma once

#include <QString>

class TFrameWxExpressTrackGrid;
class T005WxExpressTrackChangeWatch;

// Keeps the track list current while other desks store sendings in the same
// database, and the status bar told about the server connection: the list
// reloads on the watch's Changed(); a lost connection is shown in the status
// bar; when it is back, the sendings kept meanwhile are written to the
// database in the background (T005WxExpressKeptWriteBack). Kept sendings of
// an earlier run are written at once.
class TWxExpressOtherDesks
{
public:
    // Attaches a watch (owned by the grid) to the process's database; none
    // when there is no database.
    static T005WxExpressTrackChangeWatch* Follow(TFrameWxExpressTrackGrid* grid);
    // "数据库服务器：host/port:path（已连接）" or the lost form, with the
    // number of kept sendings and whether the last write-back stopped short.
    static QString StateText(const QString& server, bool connected, int keptCount, bool writeFailed = false);
};
