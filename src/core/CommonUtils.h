#pragma once

#include <QString>

class TCommonUtils
{
public:
    // A decimal code of the text, the same for texts that differ only in
    // letter case or surrounding blanks.
    static QString MakeMutexCode(const QString& text);
};
