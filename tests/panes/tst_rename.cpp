// The Rename command: when it opens the dialog, what the dialog offers, and what OK does with
// unchanged, taken, refused and new names. It never replaces anything.

#include "ModalBoxes.h"
#include "ModalDialogs.h"
#include "TestEnvironment.h"
#include "app/FormMain.h"
#include "panes/FolderPane.h"
#include "panes/FormRename.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/StoreFile.h"
#include "platform/widgets/FlatButtons.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates the file or replaces its content. The data is written out when the QFile goes out of
// scope.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file gives a marker text instead of an empty array, so a comparison can tell it from a
// file that is empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Members are destroyed in reverse order, so dir, declared first, keeps the folder on disk until
// the form showing it is gone.
struct Fixture {
    QTemporaryDir dir;
    TFormMain form;
    TFolderPane* pane;
    MessageBoxCatcher messages;
    Fixture() {
        // Removed before FormCreate, so the form starts without settings from an earlier test.
        QFile::remove(UserStorePath());
        writeFile(dir.filePath("a.txt"), "A");
        writeFile(dir.filePath("b.txt"), "B");
        QDir(dir.path()).mkdir("sub");
        form.FormCreate({"dyrafold"});
        form.show();
        pane = form.pane2();
        const ShellLocation folder = ShellLocation::fileSystem(QFile::encodeName(dir.path()));
        pane->tree->OpenLocation(folder);
        // The list fills while events are processed, so this waits for the right folder, its three
        // entries (two files and "sub") and the end of the fill. Selecting by row earlier could
        // miss entries.
        QTRY_VERIFY(pane->list->folder() == folder && pane->list->count() == 3 &&
                    !pane->list->model()->isFilling());
    }
    // Replaces the selection with the rows whose names are given; an empty list just clears it. It
    // walks the rows in list order, so the order of the names has no effect.
    void select(const QStringList& names) {
        pane->list->selectionModel()->clearSelection();
        for (int i = 0; i < pane->list->count(); ++i)
            if (names.contains(QString::fromUtf8(pane->list->ItemData(i).name)))
                pane->list->selectionModel()->select(pane->list->model()->index(i, 0),
                                                     QItemSelectionModel::Select);
    }
    // Presses Rename; when the dialog opens, act runs on it. Returns whether it opened.
    bool rename(std::function<void(TFormRename*)> act) {
        // Stays false unless the dialog appears, which is how the tests tell that Rename refused
        // to open it.
        bool opened = false;
        QTimer* watch = WhenDialogOpens<TFormRename>(act, &opened);
        QTest::mouseClick(pane->renameButton, Qt::LeftButton);
        // Deleted whether or not the dialog came, so a watch left over from one call cannot act on
        // a dialog opened by the next.
        delete watch;
        return opened;
    }
    // Types a name into the dialog and presses OK.
    bool renameTo(const QString& name) {
        return rename([name](TFormRename* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>("EditName");
            // Replaces the whole offered name, so an empty name can be tried as well.
            edit->setText(name);
            QTest::mouseClick(dialog->findChild<QPushButton*>("ButtOK"), Qt::LeftButton);
        });
    }
    QStringList messageTexts() const {
        QStringList texts;
        for (const SeenMessageBox& box : messages.seen())
            texts << box.text;
        return texts;
    }
};

} // namespace

class RenameTest : public QObject {
    Q_OBJECT
private slots:
    // An empty selection and one that holds only a folder are treated alike: no dialog opens, so
    // "x" is never typed.
    void noDialogWithoutAFileSelected() {
        Fixture f;
        f.select({});
        QVERIFY(!f.renameTo("x"));
        f.select({"sub"});
        QVERIFY(!f.renameTo("x"));
        QVERIFY(QDir(f.dir.filePath("sub")).exists());
    }

    void offersTheFirstSelectedFile() {
        Fixture f;
        // The dialog must offer a.txt although b.txt is named first here, because the first
        // selected row counts.
        f.select({"b.txt", "a.txt"});
        // The texts are copied out and checked after the dialog has closed; a failed check inside
        // the function would leave only that function, not the test.
        QString label, edit, title;
        QVERIFY(f.rename([&](TFormRename* dialog) {
            label = dialog->findChild<QLabel*>("Label2")->text();
            edit = dialog->findChild<QLineEdit*>("EditName")->text();
            title = dialog->windowTitle();
            dialog->reject();
        }));
        QCOMPARE(label, QStringLiteral("New name for \"a.txt\":"));
        QCOMPARE(edit, QStringLiteral("a.txt"));
        QCOMPARE(title, QStringLiteral("Dyrafold Orbelline 99 v1.3 - Rename"));
        QCOMPARE(readFile(f.dir.filePath("a.txt")), QByteArray("A"));
    }

    // Each row gives the name typed, the one message expected (empty for none) and whether a.txt
    // ends up under the new name.
    void okWithNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // %1 stands for the folder
        QTest::addColumn<bool>("renamed");
        QTest::newRow("unchanged") << "a.txt"
                                   << "%1/a.txt:  existing filename." << false;
        QTest::newRow("another file") << "b.txt"
                                      << "%1/b.txt:  existing filename." << false;
        // A folder in the way gets a different message from a file: it gives the system's reason
        // and both names, without the path.
        QTest::newRow("a subfolder") << "sub"
                                     << "Cannot rename \"a.txt\" to \"sub\": File exists." << false;
        QTest::newRow("empty") << ""
                               << "Type a new name for the file." << false;
        // A name with a slash would move the file to another folder, so it is refused and the
        // message repeats it as typed.
        QTest::newRow("a slash") << "../x.txt"
                                 << "\"../x.txt\" cannot be a file name: a name holds no \"/\" and "
                                    "is not \".\" or \"..\"."
                                 << false;
        QTest::newRow("dot dot")
            << ".."
            << "\"..\" cannot be a file name: a name holds no \"/\" and is not \".\" or \"..\"."
            << false;
        QTest::newRow("a new name") << "c.txt"
                                    << "" << true;
    }
    void okWithNames() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(bool, renamed);
        Fixture f;
        f.select({"a.txt"});
        QVERIFY(f.renameTo(name));
        // The folder path is put in for %1; a text without %1 stays as it is. Comparing whole
        // lists also checks that no second box appeared.
        QCOMPARE(f.messageTexts(),
                 message.isEmpty() ? QStringList{} : QStringList{message.arg(f.dir.path())});
        // The old name must be gone exactly when the rename succeeded.
        QCOMPARE(QFile::exists(f.dir.filePath("a.txt")), !renamed);
        if (renamed)
            QCOMPARE(readFile(f.dir.filePath(name)), QByteArray("A"));
        // Checked for every row, but it matters most when b.txt itself was typed: its content must
        // not have been replaced by that of a.txt.
        QCOMPARE(readFile(f.dir.filePath("b.txt")), QByteArray("B"));
        QVERIFY(QDir(f.dir.filePath("sub")).exists());
        // Looks in the parent folder, where the row with "../x.txt" would have put the file.
        QVERIFY(!QFile::exists(QDir(f.dir.path()).absoluteFilePath("../x.txt")));
    }

    void escapeLeavesTheFile() {
        Fixture f;
        f.select({"a.txt"});
        QVERIFY(f.rename([](TFormRename* dialog) {
            // A different name is typed first, so that Escape has a change to throw away.
            dialog->findChild<QLineEdit*>("EditName")->setText("z.txt");
            QTest::keyClick(dialog, Qt::Key_Escape);
        }));
        QVERIFY(QFile::exists(f.dir.filePath("a.txt")));
        QVERIFY(!QFile::exists(f.dir.filePath("z.txt")));
    }

    void aNameThatIsNotUtf8LeftAsShownIsTheSameFile() {
        Fixture f;
        // The byte E9 followed by a dot is not valid UTF-8, so this name cannot be turned into a
        // QString and back without loss.
        const QByteArray odd = QFile::encodeName(f.dir.path()) + "/caf\xe9.txt";
        // Opened with the system call because it takes the bytes as they are, while QFile would
        // encode the name from a QString.
        const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The list takes up the new file by itself, which makes four entries with the three from
        // the fixture.
        QTRY_COMPARE(f.pane->list->count(), 4);
        // Decoded in the same way as in select(), so both sides have the same replacement
        // character and the row is found.
        f.select({QString::fromUtf8("caf\xe9.txt")});
        QVERIFY(f.rename([](TFormRename* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>("ButtOK"), Qt::LeftButton);
        }));
        // The name was left as offered, so the answer must be that of an unchanged name, even
        // though the text shown does not encode back to the file's real bytes.
        QCOMPARE(f.messageTexts().size(), 1);
        QVERIFY(f.messageTexts().first().endsWith(":  existing filename."));
        struct stat st;
        // Asks for the file by its original bytes, which shows that it was not renamed to the text
        // on display.
        QVERIFY(::stat(odd.constData(), &st) == 0);
    }
};

DYRAFOLD_TEST_MAIN(RenameTest)
#include "tst_rename.moc"
