#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

// How the bytes of an INI file are text. A byte-order mark names the
// encoding; without one, zero bytes mean UTF-16 (little or big endian, by
// which half of the code units holds most of them, as the ASCII of the
// names and brackets leaves its high bytes zero); otherwise the text is in
// the system's 8-bit encoding. Bytes that decode to control characters other
// than line ends, tabs and form feeds (a NUL among them) are no text at all:
// a picture or a damaged file saved under the options file's name.
//
// Writing back uses the encoding found, with a byte-order mark exactly when
// the file had one, so one file never mixes two encodings.
class TIniTextEncoding
{
public:
    enum class Kind { EightBit, Unicode, NotText };

    static TIniTextEncoding Detect(const QByteArray& bytes);
    // The encoding of a new file: the system's 8-bit one, without mark.
    TIniTextEncoding() = default;

    Kind kind() const { return m_kind; }
    bool IsText() const { return m_kind != Kind::NotText; }
    bool HasByteOrderMark() const { return m_bom; }
    // For Unicode texts.
    QStringConverter::Encoding Encoding() const { return m_encoding; }

    // The text without its byte-order mark; empty for bytes that are no text.
    QString Decode(const QByteArray& bytes) const;
    QByteArray Encode(const QString& text) const;

private:
    TIniTextEncoding(Kind kind, QStringConverter::Encoding encoding, bool bom)
        : m_kind(kind), m_encoding(encoding), m_bom(bom)
    {
    }

    Kind m_kind = Kind::EightBit;
    QStringConverter::Encoding m_encoding = QStringConverter::System;
    bool m_bom = false;
};
