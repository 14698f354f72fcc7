// Browsing in a pane of the main window: the header panel follows the tree, Up Dir and
// Refresh act on their own pane, and opening a file first makes the pane's folder the
// process's current folder (raw bytes, so names that are not UTF-8 work too).

#include "PaneDriving.h"
#include "RawFiles.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/FileOpener.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"
#include "platform/widgets/FlatButtons.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records what would have been opened, and in which current folder.
class RecordingOpener : public FileOpener {
public:
    QByteArray opened;
    QByteArray currentFolderThen;
    bool open(const QByteArray& path) override {
        opened = path;
        char buffer[4096];
        currentFolderThen = ::getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray();
        return true;
    }
};

} // namespace

class PaneBrowsingTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QFile::remove(UserStorePath());
        FileOpener::setCurrent(&opener_);
        opener_ = {};
    }
    void cleanup() { FileOpener::setCurrent(nullptr); }

    void headerFollowsTheTreeAndUpDirGoesUp() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("inner/deeper"));
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        TFolderPane* pane = form.pane2();
        // A first run sends both panes to "/"; pane 1 must stay there.
        QTRY_COMPARE(form.pane1()->headerPanel->text(), QStringLiteral("/"));
        const QString otherHeader = form.pane1()->headerPanel->text();
        const QByteArray deeper = QFile::encodeName(dir.filePath(QStringLiteral("inner/deeper")));
        QVERIFY(ShowFolder(pane, ShellLocation::fileSystem(deeper)));
        QCOMPARE(pane->headerPanel->text(), dir.filePath(QStringLiteral("inner/deeper")));
        QCOMPARE(form.pane1()->headerPanel->text(), otherHeader); // the other pane is untouched

        QSignalSpy filled(pane->list, &TPTShellList::OnFillComplete);
        QTest::mouseClick(pane->upButton, Qt::LeftButton);
        QTRY_COMPARE(pane->headerPanel->text(), dir.filePath(QStringLiteral("inner")));
        QTRY_COMPARE(pane->list->folder().path(), QFile::encodeName(dir.filePath("inner")));
        QVERIFY(filled.wait(5000) || !filled.isEmpty());

        // From the root to Computer, which has no path: the header is emptied.
        QVERIFY(ShowFolder(pane, ShellLocation::fileSystem("/")));
        QCOMPARE(pane->headerPanel->text(), QStringLiteral("/"));
        QTest::mouseClick(pane->upButton, Qt::LeftButton);
        QTRY_COMPARE(pane->tree->selectedLocation(), ShellLocation::computer());
        QCOMPARE(pane->headerPanel->text(), QString());

        // Desktop is the top: Up Dir does nothing there.
        QTest::mouseClick(pane->upButton, Qt::LeftButton);
        QTRY_COMPARE(pane->tree->selectedLocation(), ShellLocation::desktop());
        QTest::mouseClick(pane->upButton, Qt::LeftButton);
        QCOMPARE(pane->tree->selectedLocation(), ShellLocation::desktop());
    }

    void refreshKeepsTheFolderAndFillsAgain() {
        QTemporaryDir dir;
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        TFolderPane* pane = form.pane1();
        const ShellLocation folder = ShellLocation::fileSystem(QFile::encodeName(dir.path()));
        QVERIFY(ShowFolder(pane, folder));
        QVERIFY(WriteFile(QFile::encodeName(dir.filePath(QStringLiteral("new.txt")))));
        QSignalSpy filled(pane->list, &TPTShellList::OnFillComplete);
        QTest::mouseClick(pane->refreshButton, Qt::LeftButton);
        QVERIFY(filled.wait(5000));
        QTRY_VERIFY(IndexOf(pane->list, "new.txt") >= 0);
        QCOMPARE(pane->list->folder(), folder);
        QCOMPARE(pane->headerPanel->text(), dir.path());
    }

    void openingAFileEntersThePanesFolderFirst() {
        QTemporaryDir dir;
        // A folder whose name is not UTF-8, entered and used by its raw bytes.
        const QByteArray odd = QFile::encodeName(dir.path()) + "/caf\xe9";
        QVERIFY(::mkdir(odd.constData(), 0755) == 0);
        QVERIFY(WriteFile(odd + "/notes.txt"));
        TFormMain form;
        form.FormCreate({"dyrafold"});
        form.show();
        TFolderPane* pane = form.pane2();
        QVERIFY(ShowFolder(pane, ShellLocation::fileSystem(QFile::encodeName(dir.path()))));

        // Opening the folder goes there and opens nothing.
        SelectOnly(pane->list, IndexOf(pane->list, "caf\xe9"));
        pane->list->openSelection();
        QTRY_COMPARE(pane->list->folder().path(), odd);
        QTRY_VERIFY(IndexOf(pane->list, "notes.txt") >= 0);
        QVERIFY(opener_.opened.isEmpty());

        SelectOnly(pane->list, IndexOf(pane->list, "notes.txt"));
        pane->list->openSelection();
        QCOMPARE(opener_.opened, odd + "/notes.txt");
        QCOMPARE(opener_.currentFolderThen, odd);
    }

private:
    RecordingOpener opener_;
};

DYRAFOLD_TEST_MAIN(PaneBrowsingTest)
#include "tst_pane_browsing.moc"
