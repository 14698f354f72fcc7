// Guards the file filter's matching: a wrong answer hides files from the user or shows
// files the mask should keep out.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/FileNameMask.h"
#include "platform/shell/IconTheme.h"

#include <QTest>

// Checks FileNameMask through a table of filter, name and expected answer, each row building a
// fresh mask from the filter text and asking it about one name. The rows go from filters that let
// everything through, to single masks, to lists separated by semicolons. A second test covers
// matchesEverything(), which answers from the filter alone, without a name.
class FileNameMaskTest : public QObject {
    Q_OBJECT
private slots:
    void matches_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        // Everything
        QTest::newRow("empty") << ""
                               << "anything" << true;
        QTest::newRow("star") << "*"
                              << "no-dot" << true;
        // A plain wildcard match would demand a dot; this mask is treated as "everything" instead.
        QTest::newRow("star dot star, no dot in name") << "*.*"
                                                       << "Makefile" << true;
        QTest::newRow("star dot star among others") << "*.jpg;*.*"
                                                    << "a.txt" << true;
        // Nothing is left after splitting and trimming, and a filter without masks shows all
        // files.
        QTest::newRow("only separators") << " ; ;"
                                         << "a.txt" << true;
        // One mask
        QTest::newRow("extension") << "*.jpg"
                                   << "photo.jpg" << true;
        QTest::newRow("other extension") << "*.jpg"
                                         << "photo.jpeg" << false;
        QTest::newRow("extension must end the name") << "*.jpg"
                                                     << "photo.jpg.bak" << false;
        QTest::newRow("case of name") << "*.jpg"
                                      << "PHOTO.JPG" << true;
        QTest::newRow("case of mask") << "*.TXT"
                                      << "notes.txt" << true;
        // Needs Unicode case folding; folding only A to Z would miss it.
        QTest::newRow("case beyond ASCII") << "É*"
                                           << "école.txt" << true;
        QTest::newRow("question mark is one character") << "*.t?t"
                                                        << "a.txt" << true;
        QTest::newRow("question mark is not zero") << "*.t?t"
                                                   << "a.tt" << false;
        // The emoji takes two UTF-16 units in a QString, yet one question mark has to cover it
        // whole.
        QTest::newRow("question mark on non-BMP") << "?.txt"
                                                  << "😀.txt" << true;
        QTest::newRow("star in the middle") << "a*z.txt"
                                            << "abcz.txt" << true;
        // The second star must swallow "yab". A matcher that settles for the first "ab" after the
        // y has "ab" left over and must go back and try further on.
        QTest::newRow("backtracking star") << "*ab*ab"
                                           << "xabyabab" << true;
        // Both "ab" pieces are found, but the trailing underscore is not covered by any star.
        QTest::newRow("star needs its tail") << "*ab*ab"
                                             << "xabyab_" << false;
        // As a character class, [ab] would accept this name.
        QTest::newRow("brackets are literal") << "[ab].txt"
                                              << "a.txt" << false;
        QTest::newRow("brackets match themselves") << "[ab].txt"
                                                   << "[AB].txt" << true;
        QTest::newRow("no wildcard is exact") << "readme"
                                              << "README" << true;
        QTest::newRow("no wildcard, longer name") << "readme"
                                                  << "readme.md" << false;
        // Masks work on the displayed text, so a file with an undecodable byte in its name can
        // still be matched with a question mark.
        QTest::newRow("replacement character") << "caf?.txt"
                                               << "caf\uFFFD.txt" << true;
        // Several masks
        QTest::newRow("second mask") << "*.jpg;*.png"
                                     << "a.png" << true;
        QTest::newRow("neither mask") << "*.jpg;*.png"
                                      << "a.gif" << false;
        QTest::newRow("spaces around masks") << " *.jpg ; *.png "
                                             << "a.png" << true;
        // The blank entries are dropped while *.jpg stays in force. If a blank counted as an empty
        // filter, this file would be shown.
        QTest::newRow("empty mask ignored") << "*.jpg;;"
                                            << "a.gif" << false;
    }
    void matches() {
        QFETCH(QString, filter);
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QCOMPARE(FileNameMask(filter).matches(name), shown);
    }

    // The default mask and "*.*" must both report true, so a caller can tell without trying any
    // name that nothing will be filtered out.
    void everythingIsKnownUpFront() {
        QVERIFY(FileNameMask().matchesEverything());
        QVERIFY(FileNameMask("*.*").matchesEverything());
        QVERIFY(!FileNameMask("*.jpg").matchesEverything());
    }
};

DYRAFOLD_TEST_MAIN(FileNameMaskTest)
#include "tst_file_name_mask.moc"
