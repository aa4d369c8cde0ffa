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

// The default locale before Install(), for Remove().
QLocale& previousDefault()
{
    static QLocale value;
    return value;
}

} // namespace

QLocale ProgramLocale(const QLocale& system)
{
    // A Chinese system keeps its own variant (traditional characters on
    // zh_TW and zh_HK); any other is simplified Chinese.
    return system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
}

bool Install()
{
    const QLocale locale = ProgramLocale(QLocale::system());
    // Month and day names, numbers and the file dialogs' type names follow
    // the program's locale, whatever the environment says (LANG=C.UTF-8).
    previousDefault() = QLocale();
    QLocale::setDefault(locale);
    if (!translator().load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator());
}

void Remove()
{
    QCoreApplication::removeTranslator(&translator());
    QLocale::setDefault(previousDefault());
}

} // namespace TQtTranslations
