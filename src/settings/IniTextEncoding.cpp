/*
 * Works out from the raw bytes how an INI text is encoded, then converts in both directions with
 * that result. Detect accepts a candidate encoding only if the bytes decode to text characters,
 * and the object it returns carries the kind, encoding and mark that Decode and Encode go by.
 * Writing back therefore needs the object that was detected when reading.
 */
#include "IniTextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool isTextCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Tab, line feed, vertical tab, form feed, carriage return; Ctrl-Z ends
    // old DOS text files.
    return u >= 0x20 || (u >= 0x09 && u <= 0x0D) || u == 0x1A;
}

bool isText(const QString& text)
{
    for (const QChar c : text) {
        if (!isTextCharacter(c))
            return false;
    }
    return true;
}

QString decodeUnicode(const QByteArray& bytes, QStringConverter::Encoding encoding, bool* failed = nullptr)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (failed)
        *failed = decoder.hasError();
    // ConvertInitialBom passes a leading mark through as a character, so it has to be taken off
    // here.
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    return text;
}

} // namespace

TIniTextEncoding TIniTextEncoding::Detect(const QByteArray& bytes)
{
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        const TIniTextEncoding found(Kind::Unicode, *encoding, true);
        return isText(decodeUnicode(bytes, *encoding)) ? found : TIniTextEncoding(Kind::NotText, *encoding, true);
    }
    const TIniTextEncoding notText(Kind::NotText, QStringConverter::System, false);
    // Empty input ends here too: it has no zero byte and nothing to object to, so it counts as
    // 8-bit text.
    if (!bytes.contains('\0'))
        return isText(QString::fromLocal8Bit(bytes)) ? TIniTextEncoding() : notText;
    // UTF-16 needs whole pairs, and an even size also keeps bytes[i + 1] below within range.
    if (bytes.size() % 2 != 0)
        return notText;
    qsizetype zerosLow = 0; // in the first byte of a code unit
    qsizetype zerosHigh = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        // "[A" as 5B 00 41 00 gives zerosHigh 2 and zerosLow 0, hence little endian; 00 5B 00 41
        // gives the reverse.
        zerosLow += bytes[i] == '\0';
        zerosHigh += bytes[i + 1] == '\0';
    }
    if (zerosLow == zerosHigh)
        return notText;
    const auto encoding = zerosHigh > zerosLow ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    bool failed = false;
    const QString text = decodeUnicode(bytes, encoding, &failed);
    if (failed || !isText(text))
        return notText;
    return TIniTextEncoding(Kind::Unicode, encoding, false);
}

QString TIniTextEncoding::Decode(const QByteArray& bytes) const
{
    switch (m_kind) {
    case Kind::NotText:
        return {};
    case Kind::Unicode:
        return decodeUnicode(bytes, m_encoding);
    case Kind::EightBit:
        break;
    }
    return QString::fromLocal8Bit(bytes);
}

QByteArray TIniTextEncoding::Encode(const QString& text) const
{
    if (m_kind != Kind::Unicode)
        return text.toLocal8Bit();
    QStringEncoder encoder(m_encoding, m_bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return encoder.encode(text);
}
