#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <vector>

// Inserts rows of the search key table (TrackID, K1 … K16) within the
// caller's transaction, through statements prepared once for the writer's
// life: rows go in RowsPerBlock at a time through one EXECUTE BLOCK whose
// values are parameters, the rest one by one. Each execution costs the
// driver and the engine more than the insert of a row (the driver closes a
// cursor the statement never opened and has the engine's refusal described),
// so a block of rows costs a fraction of its rows one by one; and the block
// is compiled once, not per row or per batch.
class T005WxExpressKeyRowWriter
{
public:
    struct Row
    {
        int TrackID = 0;
        QList<qint32> Keys; // the first KeyColumns are stored, the other columns stay empty
    };

    explicit T005WxExpressKeyRowWriter(QSqlDatabase db);

    // False with the engine's reason in *error when a row could not be
    // stored. With keepExisting, a row another connection stored meanwhile
    // (a desk or the window that keyed the same track) stays as it is: only
    // that row is passed over (its TrackID added to *passedOver), the others
    // are stored.
    bool Insert(const std::vector<Row>& rows, bool keepExisting, QString* error,
                std::vector<int>* passedOver = nullptr);

    static constexpr int RowsPerBlock = 32;

private:
    bool prepare(QSqlQuery& query, bool block, QString* error);
    bool insertBlock(const Row* rows, QString* why);
    bool insertOne(const Row& row, QString* why);

    QSqlDatabase m_db;
    QSqlQuery m_block;
    QSqlQuery m_one;
    bool m_blockPrepared = false;
    bool m_onePrepared = false;
};
