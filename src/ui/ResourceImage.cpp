/*
 * Finds an image's path by resource name and decodes it; a failed lookup and a failed decode throw
 * alike.
 */
#include "ResourceImage.h"

#include "settings/Resources.h"

#include <stdexcept>

QPixmap TxResourceImage::Load(const QString& resourceName)
{
    const QString path = TResources::Find(resourceName);
    QPixmap pixmap;
    if (path.isEmpty() || !pixmap.load(path))
        throw std::runtime_error("cannot load the image resource " + resourceName.toStdString());
    return pixmap;
}
