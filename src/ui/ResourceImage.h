#pragma once

#include <QPixmap>
#include <QString>

// Pictures carried inside the executable, loaded by resource name.
class TxResourceImage
{
public:
    // Throws std::runtime_error when the resource is missing or is no
    // picture: the pictures are built in, so that is a defect of the build.
    static QPixmap Load(const QString& resourceName);
};
