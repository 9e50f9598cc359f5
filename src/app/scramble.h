#pragma once

#include <QString>

#include <cstdint>

namespace corvatrix {

// Seeded pseudo-random generator with reset / seed / next, the same stream on
// every machine:
//   reset():   state := 0x1F123BB5
//   seed(n):   state := (state XOR (n * 0x9E3779B1)) mod 2^32, then one next() is drawn
//   next():    state := (state * 1664525 + 1013904223) mod 2^32; result state / 2^32
// n is taken modulo 2^32.
class ScrambleGenerator {
public:
    void reset();
    void seed(std::uint32_t n);
    double next();

private:
    std::uint32_t state_ = 0;
};

// Value name of the setting that holds the scrambling key.
inline const QString kScrambleKeyValueName = QStringLiteral("scramblekey");
// Its default: the program's 28-letter key.
inline const QString kDefaultScrambleKey = QStringLiteral("QvxTrmLpZkGwHaNcRdYsBeJuFoMi");

// XORs each character with a key-dependent stream; applying it twice with the
// same key gives back the text. Characters keep their place and the length stays.
QString ScramblePassword(const QString& text, const QString& key);

}  // namespace corvatrix
