#pragma once

#include <QString>

#include <memory>
#include <vector>

// One of the maker's mini-apps that the menu recommends.
class TPopularMiniApp
{
public:
    TPopularMiniApp(int appID, const QString& appName, const QString& chsName)
        : AppID(appID), AppName(appName), ChsName(chsName)
    {
    }

    int AppID = 0;
    // The Latin name ("WxExpress").
    QString AppName;
    // The Chinese name the menu shows.
    QString ChsName;

    // "005_WxExpress".
    QString AppIDName() const;
};

// The recommended mini-apps in the order the service lists them.
class TPopularMiniAppList
{
public:
    // Trims both names and appends a new entry.
    TPopularMiniApp* AddOne(int appID, const QString& appName, const QString& chsName);
    // As AddOne, or nothing when the list already holds the mini-app.
    TPopularMiniApp* AddOne_NoRepeat(int appID, const QString& appName, const QString& chsName);
    // The first entry with the ID whose Latin name equals the given one
    // (both trimmed, any case).
    TPopularMiniApp* Find_ByAppID(int appID, const QString& appName) const;

    // Adds the entries of a list text: INI text whose section names are
    // "ID_LatinName_ChineseName"; a name with fewer than three pieces, an
    // empty piece or an ID that is not a positive number is skipped, and
    // pieces after the third are ignored. The list stops at MaxEntries
    // entries: the sections after are not read.
    void ReadFromText(const QString& listText);

    // A menu of the maker's mini-apps, not a list of everything.
    static constexpr int MaxEntries = 100;

    int Count() const { return static_cast<int>(m_items.size()); }
    const TPopularMiniApp* Item(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TPopularMiniApp>> m_items;
};
