#include "FormatByteSize.h"

#include <QLocale>

namespace {

using Wide = __int128; // n times a power of ten must not overflow for any 64-bit n

Wide powerOfTen(int exponent) {
    Wide value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

int digitsBeforeSeparator(qint64 whole) {
    int digits = 1;
    while (whole >= 10) {
        whole /= 10;
        ++digits;
    }
    return digits;
}

QString withoutTrailingZeros(QString digits) {
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return digits;
}

// n / divisor (a power of two, quotient at least 1) with three significant digits.
QString numberText(qint64 n, qint64 divisor, QChar separator) {
    int e = digitsBeforeSeparator(n / divisor);
    // The quotient rounded to three significant digits, as an integer of three digits:
    // floor(n / divisor * 10^(3 - e) + 1/2), computed exactly.
    Wide numerator = Wide(2) * n;
    Wide denominator = Wide(2) * divisor;
    if (e <= 3)
        numerator *= powerOfTen(3 - e);
    else
        denominator *= powerOfTen(e - 3);
    Wide rounded = (numerator + denominator / 2) / denominator;
    if (rounded >= 1000) { // 999.5 and up became 1000: one more digit before the separator
        rounded /= 10;
        ++e;
    }
    const QString digits = QString::number(qint64(rounded)); // three digits
    if (e <= 3) {
        const QString fraction = withoutTrailingZeros(digits.mid(e));
        return fraction.isEmpty() ? digits.left(e) : digits.left(e) + separator + fraction;
    }
    const QString fraction = withoutTrailingZeros(digits.mid(1));
    return digits.left(1) + (fraction.isEmpty() ? QString() : separator + fraction) + u'E' +
           QString::number(e - 1);
}

} // namespace

QString FormatByteSize(qint64 n, QChar separator) {
    constexpr qint64 kKb = qint64(1) << 10;
    constexpr qint64 kMb = qint64(1) << 20;
    constexpr qint64 kGb = qint64(1) << 30;
    if (n < 0)
        return {};
    if (n < kKb)
        return QString::number(n) + QStringLiteral(" Byte(s)");
    if (n < kMb)
        return numberText(n, kKb, separator) + QStringLiteral(" Kb");
    if (n < kGb)
        return numberText(n, kMb, separator) + QStringLiteral(" Mb");
    return numberText(n, kGb, separator) + QStringLiteral(" Gb");
}

QString FormatByteSize(qint64 n) {
    const QString point = QLocale().decimalPoint();
    return FormatByteSize(n, point.isEmpty() ? u'.' : point.front());
}
