#pragma once

#include <QChar>
#include <QString>

// A byte count for the status line: "1023 Byte(s)", "1.5 Kb", "97.7 Kb", "1E3 Kb", "118 Mb",
// "2 Gb"; three significant digits, halves rounded up, the locale's decimal separator.
// Empty for a negative count (an unknown size). Exact for every 64-bit count.
QString FormatByteSize(qint64 n);

// The same with a given decimal separator.
QString FormatByteSize(qint64 n, QChar decimalSeparator);
