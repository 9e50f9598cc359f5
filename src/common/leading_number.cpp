/*
 * Finds the number at the start of a text by scanning its characters by hand and converting only
 * that span, so trailing text is ignored.
 */
#include "leading_number.h"

#include <cmath>

namespace corvatrix {

int leadingNumber(const QString& text, HalfRounding halves)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    // Only ASCII digits count, so digits of other scripts end the number.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
    }
    bool ok = false;
    // For example, " -2.5kg" gives "-2.5", which rounds to -3 away from zero or to -2 to even. A
    // bare sign or no digits fails to convert and yields 0.
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    if (value > 1e9 || value < -1e9)
        return value > 0 ? 1000000000 : -1000000000;
    if (halves == HalfRounding::ToEven)
        return static_cast<int>(std::nearbyint(value));  // the default rounding mode sends halves to even
    return static_cast<int>(std::lround(value));
}

}  // namespace corvatrix
