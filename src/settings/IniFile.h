#pragma once

#include "MemIniFile.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// An INI file on disk, addressed by its path. Nothing is cached: every read
// parses the file as it is now (with TMemIniFile's rules: byte-order mark,
// last duplicate wins, names without regard to case) and every write
// rewrites it at once.
//
// Writing changes only the lines it is about: the order of sections and keys,
// comments, other sections and unknown keys stay as they were. A key is
// replaced where its last line stands (the line a read returns) or appended
// after the last key line of its section; a missing section is added at the
// end of the file, a missing file and its folder are created. The new text
// goes to a temporary file in the same folder that then replaces the old one,
// so the file is never left half written. The file keeps its encoding (as
// TIniTextEncoding finds it: UTF-16 without a mark stays UTF-16 without a
// mark), its byte-order mark and its own line ends; a new file has no
// byte-order mark, the system's 8-bit encoding (UTF-8 on Linux) and the
// platform's line ends.
//
// A write returns false when the file could not be replaced (read-only
// folder, full disk) and leaves the old file as it was; WriteFailed() tells
// whether any write of this object failed. The first failed write of the
// process also goes to the write-failure sink, so that the user is told
// once, not for every key. A file that is no text (TIniTextEncoding) reads
// as empty and is never written: every write to it fails; so does a file
// that is no ordinary file (a pipe, a device, also behind a link) or is
// larger than MaxFileBytes.
//
// While a TIniFileBatch is open on the file, reads and writes go to the
// batch's copy in memory, and the file is replaced once when it commits.
class TIniFile
{
public:
    explicit TIniFile(const QString& fileName);

    // A settings file is a few kilobytes; one larger than this is read as
    // empty and never rewritten, so that a hostile or mistaken file costs
    // every read at most this much.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    const QString& FileName() const { return m_fileName; }
    bool FileExists() const;

    // The value of the key, or none when the file, the section or the key is
    // missing (a key line without "=" has no value).
    std::optional<QString> ReadValue(const QString& section, const QString& key) const;
    bool ValueExists(const QString& section, const QString& key) const;
    bool SectionExists(const QString& section) const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Any integer other than 0 is true; text that is not an integer gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // A number with "." as decimal separator; anything else gives the default.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;

    // The distinct key names of the section in file order.
    QStringList ReadSection(const QString& section) const;
    // Every key line of the section in file order as "name=value" ("name" for
    // a line without "=").
    QStringList ReadSectionValues(const QString& section) const;
    QStringList ReadSections() const;

    // Line breaks in a value become blanks, since a value is one line.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    // Written as "1" or "0".
    bool WriteBool(const QString& section, const QString& key, bool value);
    // Up to 15 significant digits with "." as decimal separator whatever the
    // locale, so that the file reads back the same on any computer.
    bool WriteFloat(const QString& section, const QString& key, double value);

    // Removes every line of the key in the section, so that it reads as missing.
    bool DeleteKey(const QString& section, const QString& key);
    // Removes every block of the section: its header and all lines up to the
    // next section.
    bool EraseSection(const QString& section);
    // Erases the section and writes the keys in one rewrite of the file, as
    // EraseSection followed by one WriteString per pair would.
    bool ReplaceSection(const QString& section, const QList<QPair<QString, QString>>& keyValues);

    bool WriteFailed() const { return m_writeFailed; }

    // Receives the file name and the reason of the first write that fails
    // after the sink was set (the window shows it in a message box).
    using WriteFailureSink = std::function<void(const QString& fileName, const QString& reason)>;
    static void SetWriteFailureSink(WriteFailureSink sink);

    static std::optional<int> ParseInteger(const QString& text);
    static std::optional<double> ParseFloat(const QString& text);
    static QString FormatFloat(double value);

private:
    friend class TIniFileBatch;
    class Lines;
    struct Batch;
    template <class Edit> bool modify(Edit edit);
    TMemIniFile read() const;
    void writeFailed(const QString& reason);
    static void reportWriteFailure(const QString& fileName, const QString& reason);
    // Why the file must not be rewritten (unreadable, not an ordinary file,
    // too large, not text), if so.
    static std::optional<QString> refusalToWrite(wx::platform::FileRead::Failure failure, const QByteArray& oldBytes);
    // The reason when the file could not be replaced by the bytes.
    static std::optional<QString> replaceFile(const QString& fileName, const QByteArray& bytes);
    static QList<Batch*>& openBatches();
    static Batch* openBatch(const QString& fileName);

    QString m_fileName;
    bool m_writeFailed = false;
};

// Gathers the writes to one INI file so that they reach it in one
// replacement: a program ended half way (a kill) leaves either all the old
// values or all the new ones, never a mix. While the batch is open every
// TIniFile on that file reads and writes the batch's copy. A batch opened
// while another is open on the same file joins it: the outer one writes.
class TIniFileBatch
{
public:
    explicit TIniFileBatch(const QString& fileName);
    // Commits when Commit was not called.
    ~TIniFileBatch();
    TIniFileBatch(const TIniFileBatch&) = delete;
    TIniFileBatch& operator=(const TIniFileBatch&) = delete;

    // Replaces the file once when the writes changed it; false when it could
    // not be replaced (reported to the write-failure sink as a failed write)
    // or must not be (not text, unreadable). A joined batch gives true.
    bool Commit();

private:
    std::unique_ptr<TIniFile::Batch> m_batch;
};
