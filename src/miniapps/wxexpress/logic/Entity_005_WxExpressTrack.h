/*
 * Gives generic code a row it can read and fill by property name, since the type's meta-object
 * lists the members with their types.
 */
#pragma once

#include "data/EntityInfo.h"

#include <QDateTime>
#include <QString>

// One row of the track table: a stored sending.
class TEntity_005_WxExpressTrack : public TMyEntityInfo
{
    Q_GADGET
    Q_PROPERTY(int TrackID MEMBER TrackID)
    Q_PROPERTY(int CompanyID MEMBER CompanyID)
    Q_PROPERTY(QString WayBillNo MEMBER WayBillNo)
    Q_PROPERTY(QString ReceiverAddress MEMBER ReceiverAddress)
    Q_PROPERTY(double Freight MEMBER Freight)
    Q_PROPERTY(QDateTime CreationDateTime MEMBER CreationDateTime)
    Q_PROPERTY(QString Remark MEMBER Remark)

public:
    // Q_GADGET adds no virtual lookup of its own, so this override is how code holding the base
    // type reaches the properties declared here.
    const QMetaObject* MetaObject() const override { return &staticMetaObject; }

    int TrackID = 0;
    int CompanyID = 0;
    QString WayBillNo;
    QString ReceiverAddress;
    double Freight = 0;
    QDateTime CreationDateTime;
    QString Remark;
};
