#include "PopularMiniApp.h"

#include "core/MiniAppUtils.h"
#include "settings/MemIniFile.h"

#include <QPair>
#include <QSet>

QString TPopularMiniApp::AppIDName() const
{
    return TMiniAppUtils::MakeAppIDName(AppID, AppName);
}

TPopularMiniApp* TPopularMiniAppList::AddOne(int appID, const QString& appName, const QString& chsName)
{
    // Each entry is allocated separately, so the returned pointer stays valid when the vector
    // grows, until Clear() or the list's end.
    m_items.push_back(std::make_unique<TPopularMiniApp>(appID, appName.trimmed(), chsName.trimmed()));
    return m_items.back().get();
}

TPopularMiniApp* TPopularMiniAppList::AddOne_NoRepeat(int appID, const QString& appName, const QString& chsName)
{
    if (Find_ByAppID(appID, appName))
        return nullptr;
    return AddOne(appID, appName, chsName);
}

TPopularMiniApp* TPopularMiniAppList::Find_ByAppID(int appID, const QString& appName) const
{
    const QString name = appName.trimmed();
    for (const auto& item : m_items) {
        // Both parts must match: the same ID with another Latin name is a different entry.
        if (item->AppID == appID && item->AppName.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

void TPopularMiniAppList::ReadFromText(const QString& listText)
{
    const QString text = listText.trimmed();
    if (text.isEmpty())
        return;
    const TMemIniFile ini(text);
    // The mini-apps already listed, by ID and folded Latin name: each
    // section is looked up once, whatever the length of the list.
    QSet<QPair<int, QString>> listed;
    for (const auto& item : m_items)
        listed.insert({item->AppID, item->AppName.trimmed().toCaseFolded()});
    for (const QString& section : ini.SectionNames()) {
        if (Count() >= MaxEntries)
            break;
        const QStringList pieces = section.split(QLatin1Char('_'));
        const auto piece = [&pieces](int i) { return i < pieces.size() ? pieces.at(i).trimmed() : QString(); };
        const QString id = piece(0);
        const QString appName = piece(1);
        const QString chsName = piece(2);
        if (id.isEmpty() || appName.isEmpty() || chsName.isEmpty())
            continue;
        bool ok = false;
        const int appID = id.toInt(&ok, 10);
        if (!ok || appID <= 0)
            continue;
        const QPair<int, QString> key{appID, appName.toCaseFolded()};
        if (listed.contains(key))
            continue;
        listed.insert(key);
        AddOne(appID, appName, chsName);
    }
}
