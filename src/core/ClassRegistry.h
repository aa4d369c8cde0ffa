#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// Classes found by their exact class name at run time (hook classes, module
// windows named in "Tabs" lines). Each class registers itself while the
// program initialises; a lookup of an unregistered name yields nothing.
template <class Base, class... Args> class TClassRegistry
{
public:
    using Factory = std::function<std::unique_ptr<Base>(Args...)>;

    static void Register(const QString& className, Factory factory)
    {
        factories().insert(className, std::move(factory));
    }

    template <class Derived> static void Register(const QString& className)
    {
        Register(className, [](Args... args) { return std::make_unique<Derived>(args...); });
    }

    static bool IsRegistered(const QString& className) { return factories().contains(className); }

    static std::unique_ptr<Base> Create(const QString& className, Args... args)
    {
        const auto it = factories().constFind(className);
        if (it == factories().constEnd())
            return nullptr;
        return (*it)(args...);
    }

private:
    static QHash<QString, Factory>& factories()
    {
        static QHash<QString, Factory> map;
        return map;
    }
};
