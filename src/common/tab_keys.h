#pragma once

#include <QString>

namespace corvatrix {

// Keys of the main window's right tab strip (lblselectedTab), blanks included.
inline const QString kSystemTabKey = QStringLiteral(" System Log  ");
inline const QString kApplicationTabKey = QStringLiteral(" Application Log");
inline const QString kSecurityTabKey = QStringLiteral(" Security Log  ");
inline const QString kSummaryTabKey = QStringLiteral("Analysis Summary");

}  // namespace corvatrix
