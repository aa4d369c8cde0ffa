#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Named resources carried inside the executable (Qt resource system, under
// ":/res/"). Names are looked up without regard to case, as the program's
// resource names have always been.
class TResources
{
public:
    static QString Root();
    // The resource path of the name, or empty when there is none.
    static QString Find(const QString& name);
    static std::optional<QByteArray> ReadBytes(const QString& name);
};
