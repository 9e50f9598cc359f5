/*
 * Scrambles text by XOR with a generator stream seeded from the key, so applying it twice with one
 * key restores the text.
 */
#include "scramble.h"

namespace corvatrix {

namespace {
constexpr std::uint32_t kResetState = 0x1F123BB5u;
}

void ScrambleGenerator::reset()
{
    state_ = kResetState;
}

void ScrambleGenerator::seed(std::uint32_t n)
{
    state_ ^= n * 0x9E3779B1u;
    (void)next();
}

double ScrambleGenerator::next()
{
    state_ = state_ * 1664525u + 1013904223u;
    // Dividing by 2^32 keeps the result in [0, 1), so r * 256 is always 0..255.
    return state_ / 4294967296.0;
}

QString ScramblePassword(const QString& text, const QString& key)
{
    ScrambleGenerator generator;
    generator.reset();
    generator.seed(static_cast<std::uint32_t>(key.size()));
    std::uint32_t s = 0;
    // Folds every key character, its stream byte and its one-based position into s, wrapping mod
    // 2^32; an empty key leaves s at 0.
    for (qsizetype i = 1; i <= key.size(); ++i) {
        const double r = generator.next();
        const std::uint32_t c = key.at(i - 1).unicode();
        s += (c ^ static_cast<std::uint32_t>(r * 256)) ^ static_cast<std::uint32_t>(i % 256);
    }
    generator.reset();
    generator.seed(s);
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const double r = generator.next();
        // Only the low byte changes, so code points below 256 stay below 256.
        out[i] = QChar(static_cast<char16_t>(out.at(i).unicode() ^ static_cast<char16_t>(r * 256)));
    }
    return out;
}

}  // namespace corvatrix
