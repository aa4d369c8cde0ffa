#pragma once

#include <QDateTime>
#include <QString>

// One row of the track table: a stored sending.
class TEntity_005_WxExpressTrack
{
public:
    int TrackID = 0;
    int CompanyID = 0;
    QString WayBillNo;
    QString ReceiverAddress;
    double Freight = 0;
    QDateTime CreationDateTime;
    QString Remark;
};
