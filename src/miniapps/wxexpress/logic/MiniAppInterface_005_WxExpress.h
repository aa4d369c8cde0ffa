#pragma once

#include "core/MiniAppInterface.h"

#include <QDate>

class TAnyDB;

// This build's hooks: the track table is created, or completed, when the
// database lacks it or parts of it.
class TMiniAppInterface_005_WxExpress : public TMiniAppInterface
{
public:
    bool AlterDatabaseStruct() override;
    bool RunStartStepIfSchemaComplete(const QSqlDatabase& db) const override;
    bool Sub_Login() override { return true; }
    QString RestoreProblem(const QSqlDatabase& candidate) const override;
    // The sendings made today in the open database.
    int TodaySendingCount() override;
    // The number of sendings made on the day.
    static int CountOfDay(TAnyDB& db, const QDate& day);
};
