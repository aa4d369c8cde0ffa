/*
 * Fetches the list once and hands out what has arrived. Start and Items both lead to StartFrom,
 * whose m_started flag lets only the first call through; the answer fills m_list, sets m_done and
 * emits Loaded.
 */
#include "PopularMiniAppsLoader.h"

#include "services/MyHttpUtils.h"
#include "services/xIdHttp.h"

#include <QCoreApplication>
#include <QPointer>

TPopularMiniAppsLoader::TPopularMiniAppsLoader(QObject* parent) : QObject(parent) {}

TPopularMiniAppsLoader* TPopularMiniAppsLoader::Global()
{
    // The QPointer turns null when the application object deletes the loader, so no dangling
    // pointer is returned.
    static QPointer<TPopularMiniAppsLoader> global;
    if (!global)
        global = new TPopularMiniAppsLoader(QCoreApplication::instance());
    return global;
}

void TPopularMiniAppsLoader::Start()
{
    if (!m_started)
        StartFrom(TMyHttpUtils::PopularMiniAppsAddress());
}

void TPopularMiniAppsLoader::StartFrom(const QString& address)
{
    if (m_started)
        return;
    // Set before the request and not reset, so a failed fetch is not repeated.
    m_started = true;
    if (address.isEmpty()) {
        m_done = true;
        // Emitted inside the call, so receivers must be connected beforehand.
        Q_EMIT Loaded();
        return;
    }
    TxIdHttp::HttpGet_Async(address, TxIdHttp::DefaultTimeoutMs, MaxListBytes, this,
                            [this](const TxIdHttp::TResult& result) {
                                if (result.ok)
                                    m_list.ReadFromText(result.text);
                                m_done = true;
                                Q_EMIT Loaded();
                            });
}

QList<QPair<QString, QString>> TPopularMiniAppsLoader::Items()
{
    Start();
    QList<QPair<QString, QString>> items;
    for (int i = 0; i < m_list.Count(); ++i)
        items.append({m_list.Item(i)->ChsName, m_list.Item(i)->AppIDName()});
    return items;
}
