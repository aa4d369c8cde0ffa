#pragma once

#include "cli/CommandOptions.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

class T005WxExpressTrack;

namespace wx::cli {

// Bad input: the command ends with exit status 2 and this one line.
struct BadInput
{
    QString message;
};

// Parses the command's options (args start with the command's name); no
// positional arguments unless allowed.
TCommandOptions parseOptions(const QStringList& args, QSet<QString> valueOptions, QSet<QString> flagOptions = {},
                             int allowedPositional = 0);
QString requiredValue(const TCommandOptions& options, const QString& name);
// A company of the company list.
int parseCompanyID(const QString& text);
QDate parseDate(const QString& text);
QDateTime parseDateTime(const QString& text);
int parsePositiveInt(const QString& text, const QString& what);
// Refuses a waybill number or receiver text longer than its column, as the
// dialogs do: the columns would cut the text.
void checkTrackLengths(const T005WxExpressTrack& track);

} // namespace wx::cli
