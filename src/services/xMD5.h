#pragma once

#include <QString>

class TxMD5
{
public:
    // The MD5 digest of the text, each character taken as one byte (the
    // texts digested are ASCII), as 32 upper-case hexadecimal digits.
    static QString GetMD5Code_ByString(const QString& text);
};
