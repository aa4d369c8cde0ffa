/*
 * Digests a text with MD5 and returns upper-case hexadecimal.
 */
#include "xMD5.h"

#include <QCryptographicHash>

QString TxMD5::GetMD5Code_ByString(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
}
