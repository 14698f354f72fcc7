// A settings write that meets a full disk: the store stays byte for byte as it was, no
// temporary file is left, and the write raises the registry's own error followed by the
// system's words for the cause. Once on a real full file system (a small tmpfs, needs root),
// once with a file size limit in a child process.
//
// Fixture: a store holding one key with "Keep"="old"; the failing write adds a value of 8 KiB,
// more than either the tmpfs or the size limit leaves room for.

#include "FaultFixtures.h"
#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/errors/Failure.h"
#include "platform/shell/IconTheme.h"
#include "platform/store/TRegistry.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString kProgramKey = QStringLiteral("Software\\Korvane\\Dyrafold");
const QString kBig(8192, QLatin1Char('x'));

// The message of the StoreWriteFailure that writing the big value raises; "" when none.
QString BigWriteFailure(const QString& store) {
    TRegistry registry(store);
    if (!registry.OpenKey(kProgramKey, false))
        return QStringLiteral("key not found");
    try {
        registry.WriteString(QStringLiteral("Big"), kBig);
    } catch (const StoreWriteFailure& failure) {
        return failure.message();
    } catch (const Failure& failure) {
        return QStringLiteral("not for the disk: ") + failure.message();
    }
    return QString();
}

} // namespace

class StoreFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void diskFullDuringWrite_data() {
        QTest::addColumn<bool>("tmpfs");
        QTest::newRow("store-disk-full-tmpfs") << true;
        QTest::newRow("store-disk-full-file-size-limit") << false;
    }

    void diskFullDuringWrite() {
        QFETCH(bool, tmpfs);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.filePath(QStringLiteral("config")));
        QVERIFY(::mkdir(folder.constData(), 0700) == 0);
        std::unique_ptr<TmpfsMount> mount;
        if (tmpfs) {
            if (!NeedsRoot().isEmpty())
                QSKIP(qPrintable(NeedsRoot()));
            mount = std::make_unique<TmpfsMount>(folder, 64 * 1024);
            if (!mount->mounted())
                QSKIP(qPrintable(mount->problem()));
        }
        const QString store = QFile::decodeName(folder) + QStringLiteral("/dyrafold.reg");
        {
            TRegistry registry(store);
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(QStringLiteral("Keep"), QStringLiteral("old"));
        }
        const QByteArray before = ReadRaw(QFile::encodeName(store));
        QVERIFY(before.contains("\"Keep\"=\"old\""));
        QList<QByteArray> names = FolderNames(folder);

        const QString expected = QStringLiteral("Failed to set data for 'Big': %1: %2")
                                     .arg(store, tmpfs ? QStringLiteral("No space left on device")
                                                       : QStringLiteral("File too large"));
        QString message;
        if (tmpfs) {
            QVERIFY(FillFileSystem(folder));
            names = FolderNames(folder); // with the filler
            message = BigWriteFailure(store);
        } else {
            // A child, so that neither the limit nor the ignored signal outlives the case.
            const qint64 room = before.size() + 64;
            const int code = RunInChild([&] {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = rlim_t(room);
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    return 2;
                return BigWriteFailure(store) == expected ? 0 : 1;
            });
            QCOMPARE(code, 0);
            message = expected;
        }
        QCOMPARE(message, expected);
        QCOMPARE(ReadRaw(QFile::encodeName(store)), before);
        QCOMPARE(FolderNames(folder), names); // no temporary file left behind

        // Room again: the next write goes through, and the old value is still there.
        if (tmpfs)
            QVERIFY(::unlink((folder + "/filler").constData()) == 0);
        QCOMPARE(BigWriteFailure(store), QString());
        TRegistry reader(store);
        QVERIFY(reader.OpenKey(kProgramKey, false));
        QCOMPARE(reader.ReadString(QStringLiteral("Keep")), QStringLiteral("old"));
        QCOMPARE(reader.ReadString(QStringLiteral("Big")), kBig);
    }
};

DYRAFOLD_TEST_MAIN(StoreFaultsTest)
#include "tst_store_faults.moc"
