/*
 * Builds TypeIcon pictures from resource files named by number; the list holds picture n at index
 * n - 1.
 */
#include "type_images.h"

namespace corvatrix {

QList<QIcon> typeImages()
{
    QList<QIcon> images;
    for (int i = 1; i <= 8; ++i)
        images.append(QIcon(QStringLiteral(":/icons/types/%1.svg").arg(i)));
    return images;
}

QIcon typeImage(int typeIcon)
{
    if (typeIcon < 1 || typeIcon > 8)
        return {};
    return QIcon(QStringLiteral(":/icons/types/%1.svg").arg(typeIcon));
}

}  // namespace corvatrix
