// The status line's byte figures: the worked values, the rounding at 999.5, and counts of
// 2 GiB and more, which must come out right instead of overflowing.

#include "TestEnvironment.h"
#include "panes/FormatByteSize.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"

#include <QLocale>
#include <QTest>

class FormatByteSizeTest : public QObject {
    Q_OBJECT
private slots:
    // The figures hold three significant digits, and the unit steps up at each multiple of 1024. A
    // count of -1 stands for an unknown size and gives no text.
    void workedValues_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << qint64(-1) << "";
        QTest::newRow("zero") << qint64(0) << "0 Byte(s)";
        QTest::newRow("1023") << qint64(1023) << "1023 Byte(s)";
        QTest::newRow("1024") << qint64(1024) << "1 Kb";
        // 1100 / 1024 is 1.0742, which three digits show as 1.07.
        QTest::newRow("1100") << qint64(1100) << "1.07 Kb";
        QTest::newRow("1536") << qint64(1536) << "1.5 Kb";
        QTest::newRow("100000") << qint64(100000) << "97.7 Kb";
        QTest::newRow("1000000") << qint64(1000000) << "977 Kb";
        // 999.5 * 1024 is 1023488. One byte less still rounds down to 999; the full count rounds
        // to 1000, which three digits can only show as 1E3.
        QTest::newRow("just below 999.5 Kb") << qint64(999.5 * 1024 - 1) << "999 Kb";
        QTest::newRow("999.5 Kb") << qint64(999.5 * 1024) << "1E3 Kb";
        // The unit is chosen from the byte count before rounding, so one byte short of 1 Mb is
        // still 1023.999 Kb, shown as 1.02E3.
        QTest::newRow("1048575") << qint64(1048575) << "1.02E3 Kb";
        QTest::newRow("1048576") << qint64(1048576) << "1 Mb";
        QTest::newRow("123456789") << qint64(123456789) << "118 Mb";
        QTest::newRow("1073741823") << qint64(1073741823) << "1.02E3 Mb";
        QTest::newRow("1073741824") << qint64(1073741824) << "1 Gb";
        QTest::newRow("2147483647") << qint64(2147483647) << "2 Gb";
        QTest::newRow("three files of 1000") << qint64(3000) << "2.93 Kb";
        // Beyond 32 bits.
        QTest::newRow("2 GiB") << (qint64(1) << 31) << "2 Gb";
        // 9 * 2^29 is 4.5 * 2^30. The cast comes before the shift, since the result does not fit a
        // 32-bit int.
        QTest::newRow("4.5 GiB") << (qint64(9) << 29) << "4.5 Gb";
        QTest::newRow("999.5 GiB") << qint64(999.5 * (qint64(1) << 30)) << "1E3 Gb";
        // Gb is the largest unit, so 5 * 1024 Gb is written with an exponent.
        QTest::newRow("5 TiB") << (qint64(5) << 40) << "5.12E3 Gb";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8.59E9 Gb";
    }
    void workedValues() {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(FormatByteSize(n, u'.'), text);
    }

    void usesTheLocalesSeparator() {
        QCOMPARE(FormatByteSize(1536, u','), QStringLiteral("1,5 Kb"));
        // The form without a separator follows the default locale at the time of the call, so the
        // default is set back to C before the last check.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(FormatByteSize(1100), QStringLiteral("1,07 Kb"));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(FormatByteSize(1100), QStringLiteral("1.07 Kb"));
    }
};

DYRAFOLD_TEST_MAIN(FormatByteSizeTest)
#include "tst_format_byte_size.moc"
