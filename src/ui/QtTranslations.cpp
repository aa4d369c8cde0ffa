#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace TQtTranslations {

namespace {

QTranslator& translator()
{
    static QTranslator value;
    return value;
}

} // namespace

bool Install()
{
    const QLocale system = QLocale::system();
    const QLocale locale = system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
    if (!translator().load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator());
}

void Remove()
{
    QCoreApplication::removeTranslator(&translator());
}

} // namespace TQtTranslations
