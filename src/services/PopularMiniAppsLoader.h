#pragma once

#include "services/PopularMiniApp.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

// Fetches the popular mini-app list once per run without making anybody
// wait: Start() sends the request and returns; the answer fills the list
// when it comes. Until then (and for good when the fetch fails) the list is
// empty, so a menu opened early shows only its fixed items and the next
// opening shows the rest.
class TPopularMiniAppsLoader : public QObject
{
    Q_OBJECT

public:
    explicit TPopularMiniAppsLoader(QObject* parent = nullptr);

    // The loader of this process (owned by the application object).
    static TPopularMiniAppsLoader* Global();

    // Sends the request to the configured client service the first time;
    // later calls do nothing.
    void Start();
    // The same for a given address of the list text (empty: nothing is
    // fetched and the loader is done at once).
    void StartFrom(const QString& address);

    // The list is a few lines of section names; an answer beyond this is no
    // list and is not read.
    static constexpr qint64 MaxListBytes = 16 * 1024;

    bool IsStarted() const { return m_started; }
    bool IsDone() const { return m_done; }
    const TPopularMiniAppList& List() const { return m_list; }
    // What is known so far, as (caption, ID name) pairs: the Chinese name
    // and "005_WxExpress", which TWebSite::OpenWebSite_MiniApps opens.
    // Starts the fetch when nobody has yet.
    QList<QPair<QString, QString>> Items();

Q_SIGNALS:
    // The answer is in (or the fetch failed); List() holds the result.
    void Loaded();

private:
    TPopularMiniAppList m_list;
    bool m_started = false;
    bool m_done = false;
};
