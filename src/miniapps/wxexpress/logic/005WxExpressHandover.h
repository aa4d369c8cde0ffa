#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The courier's handover list (交接单): which parcels of one courier the
// shop hands over on a day, numbered, with each receiver's name and only the
// last four digits of the phone, as couriers' own lists show them; signed by
// both sides at pickup.
class T005WxExpressHandover
{
public:
    struct Line
    {
        int TrackID = 0;
        QString WayBillNo;
        QString ReceiverName;
        // "尾号1234", or empty when the receiver holds no phone number.
        QString PhoneTail;
    };

    QString ShopName;
    int CompanyID = 0;
    QString CompanyName;
    QDate Date;
    QList<Line> Lines;

    // The tracks of the courier created on the day, in the order of their IDs.
    bool LoadDay(QSqlDatabase db, const QDate& date, int companyID, QString* error = nullptr);
    // The given tracks, in the order of their IDs; they must share one
    // courier. The date is the earliest track's.
    bool LoadTracks(QSqlDatabase db, const QList<int>& trackIDs, QString* error = nullptr);

    // The receiver's name: the first short part of the text without digits
    // that is no part of an address ("王五" of "王五 13812345678 某路8号").
    static QString ReceiverNameOf(const QString& receiverAddress);
    // "尾号1234" of the first phone number in the text; empty when none.
    static QString PhoneTailOf(const QString& receiverAddress);

    // The shop's name printed at the top: "[Handover] ShopName" of the
    // program folder's Options.ini.
    static QString StoredShopName();
    static bool StoreShopName(const QString& name);

    // The list's title: "顺丰快递 交接单".
    QString Title() const;
};
