#pragma once

#include <QString>

namespace corvatrix {

// A half goes away from zero, or to the even whole number.
enum class HalfRounding { AwayFromZero, ToEven };

// The value of a text's leading number (blanks skipped, optional sign, digits
// and fraction), rounded to a whole number; 0 when there is none.
int leadingNumber(const QString& text, HalfRounding halves = HalfRounding::AwayFromZero);

}  // namespace corvatrix
