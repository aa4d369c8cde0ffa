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

// The database is busy: the command ends with exit status 75 and this line.
struct Busy
{
    QString message;
};

// The command's work failed (a full disk, an unreadable database): it ends
// with exit status 1 and this line.
struct Failed
{
    QString message;
};

// A termination signal arrived: the command ends with 128 + its number.
struct Stopped
{
    int signalNumber;
};

// Records a termination signal; true for the first one.
bool requestStop(int signalNumber);
// Throws Stopped when a termination signal has arrived.
void throwIfStopRequested();
// Whether a termination signal asked the command to stop.
bool stopRequested();

// --wait SECONDS (default 5): how long to wait for a database that another
// command holds.
int waitMilliseconds(const TCommandOptions& options);

// Parses the command's options (args start with the command's name); no
// positional arguments unless allowed.
TCommandOptions parseOptions(const QStringList& args, QSet<QString> valueOptions, QSet<QString> flagOptions = {},
                             int allowedPositional = 0);
QString requiredValue(const TCommandOptions& options, const QString& name);
// A company of the company list.
int parseCompanyID(const QString& text);
// The companies of the company list as a command takes them:
// "1 顺丰快递, 2 德邦快递".
QString companyChoices();
QDate parseDate(const QString& text);
QDateTime parseDateTime(const QString& text);
int parsePositiveInt(const QString& text, const QString& what);
// The --waybill option as the fill-in dialog takes a number: normalised,
// refused (BadInput) when it holds a control character.
QString waybillOption(const TCommandOptions& options);
// Refuses a waybill number or receiver text longer than its column, as the
// dialogs do (the columns would cut the text), and a receiver holding a
// control character other than a line break, as the import does.
void checkTrackLengths(const T005WxExpressTrack& track);

} // namespace wx::cli
