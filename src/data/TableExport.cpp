#include "TableExport.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

QString csvCell(const QString& cell)
{
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')) && !cell.contains(QLatin1Char('\n')) &&
        !cell.contains(QLatin1Char('\r')))
        return cell;
    QString quoted = cell;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString textCell(const QString& cell)
{
    QString flat = cell;
    flat.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat;
}

} // namespace

bool TTableExport::FormatOfFileName(const QString& fileName, Format& format)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        format = Format::Csv;
        return true;
    }
    if (suffix == QLatin1String("txt")) {
        format = Format::Text;
        return true;
    }
    return false;
}

QByteArray TTableExport::Render(const TExportTable& table, Format format)
{
    const auto line = [format](const QStringList& cells) {
        QStringList out;
        for (const QString& cell : cells)
            out.append(format == Format::Csv ? csvCell(cell) : textCell(cell));
        return out.join(format == Format::Csv ? QLatin1Char(',') : QLatin1Char('\t')) + QStringLiteral("\r\n");
    };
    QString text = line(table.Captions);
    for (const QStringList& row : table.Rows)
        text += line(row);
    QByteArray bytes = text.toUtf8();
    if (format == Format::Csv)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

bool TTableExport::Write(const TExportTable& table, const QString& fileName, Format format, QString* error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(Render(table, format)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1（%2）").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
