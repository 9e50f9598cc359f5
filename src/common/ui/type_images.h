#pragma once

#include <QIcon>
#include <QList>

namespace corvatrix {

// ImageList1: the TypeIcon pictures 1..8 (host, warning, information, error,
// audit failure, audit success, host audited ok, host audit error).
QList<QIcon> typeImages();

// The picture of one TypeIcon number; a null icon outside 1..8.
QIcon typeImage(int typeIcon);

}  // namespace corvatrix
