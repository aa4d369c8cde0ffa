#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A table as it is exported: captions and the rows' cell texts.
struct TExportTable
{
    QStringList Captions;
    std::vector<QStringList> Rows;
};

class TTableExport
{
public:
    enum class Format { Text, Csv };

    // The format of a file name's extension ("txt", "csv"); none when unknown.
    static bool FormatOfFileName(const QString& fileName, Format& format);
    // The file's bytes: UTF-8 with CR LF line ends; CSV starts with a
    // byte-order mark so spreadsheet programs read Chinese, and quotes cells
    // that hold commas, quotes or line breaks; text separates cells by tabs.
    static QByteArray Render(const TExportTable& table, Format format);
    // Writes the file whole (a temporary file renamed at the end); false with
    // *error set when it cannot.
    static bool Write(const TExportTable& table, const QString& fileName, Format format, QString* error);
};
