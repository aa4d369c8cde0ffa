#pragma once

#include <QStringList>

// wxexpress import FILE: earlier sendings and receivers waiting to be sent
// from a CSV or xlsx file, all rows or none.
class TImportCommands
{
public:
    static int RunImport(const QStringList& args);
};
