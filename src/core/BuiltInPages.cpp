/*
 * Fills HTML pages carried as resources with current values. Each page method starts from the
 * shared name and version, adds its own entries and hands the table to Render, which puts them
 * into the text. Nothing is cached, so a page shows the state at the moment of the call.
 */
#include "BuiltInPages.h"

#include "core/App.h"
#include "core/AppDatabase.h"
#include "core/AppGlobals.h"
#include "core/MiniAppConfigList.h"
#include "core/MiniAppInterface.h"
#include "settings/Resources.h"

#include <QDir>

namespace {

QHash<QString, QString> commonValues()
{
    const TMiniAppConfig* config = TMiniAppConfigList::Current();
    return {
        {QStringLiteral("SoftwareName"), config ? config->GetSoftwareNameWithDot() : QString()},
        {QStringLiteral("Version"), config ? config->Version : QString()},
    };
}

} // namespace

QString TBuiltInPages::Render(const QString& resourceName, const QHash<QString, QString>& values)
{
    const auto bytes = TResources::ReadBytes(resourceName);
    if (!bytes)
        return {};
    QString html = QString::fromUtf8(*bytes);
    // The key Version becomes the marker {{Version}}; a marker with no entry in `values` stays in
    // the page as written.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        html.replace(QStringLiteral("{{%1}}").arg(it.key()), it.value().toHtmlEscaped());
    return html;
}

QString TBuiltInPages::TopBanner()
{
    QHash<QString, QString> values = commonValues();
    // The window builds its banner while its database still opens; the
    // count comes once it is open.
    const bool counted = TAppGlobals::MiniAppHook && (!TAppGlobals::Database || TAppGlobals::Database->WasOpened());
    values.insert(QStringLiteral("TodayCount"),
                  QString::number(counted ? TAppGlobals::MiniAppHook->TodaySendingCount() : 0));
    return Render(TopResource, values);
}

QString TBuiltInPages::Help()
{
    QHash<QString, QString> values = commonValues();
    const TApp* app = TApp::Global();
    // Without a registered TApp, or while its path is still empty, the page shows
    // TApp::FdbFileName() instead.
    values.insert(
        QStringLiteral("DataFile"),
        QDir::toNativeSeparators(app && !app->fdbFilePath.isEmpty() ? app->fdbFilePath : TApp::FdbFileName()));
    return Render(HelpResource, values);
}
