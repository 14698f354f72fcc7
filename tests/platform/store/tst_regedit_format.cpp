// The store's file syntax: what we write, what we accept from hand-edited or exported files,
// and what we refuse as damaged (so that it is kept aside, never silently overwritten).

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/shell/IconTheme.h"
#include "platform/store/RegeditFormat.h"

#include <QTest>

namespace {

// Leaves kind at the default of RegistryValue, which the quoted lines expected in
// writesRegedit4Layout show to be the text kind.
RegistryValue Text(const QString& name, const QString& text) {
    RegistryValue value;
    value.name = name;
    value.text = text;
    return value;
}

// The kind has to be set here, since the default stands for text. The number is kept as 32
// unsigned bits.
RegistryValue Number(const QString& name, quint32 number) {
    RegistryValue value;
    value.name = name;
    value.kind = RegistryValue::Kind::Dword;
    value.dword = number;
    return value;
}

} // namespace

// Checks Regedit::Parse and Regedit::Format on byte arrays alone, without touching the disk. Parse
// hands back a document together with a damaged flag and a problem text, and Format turns a
// document into bytes. A slot ending in _data fills the table for the test of the same name, which
// Qt Test then runs once per row.
class RegeditFormatTest : public QObject {
    Q_OBJECT
private slots:
    // Guards the layout registry editors expect: header, blank line before each key, 8 hex
    // digits, parents implied by their subkeys, and a key without values still written.
    void writesRegedit4Layout() {
        RegistryDocument document;
        RegistryKey* key = document.createKey(QStringLiteral("Software\\Korvane\\Dyrafold"));
        key->setValue(Text(QStringLiteral("LastPathUsed1"), QStringLiteral("/home/ann")));
        key->setValue(Number(QStringLiteral("DirStyle1"), 3));
        key->setValue(Number(QStringLiteral("Minus"), 0xffffffff));
        // The path repeats the existing key in other case, so createKey has to find that key and
        // add only FormMain. A comparison by case would write a second Dyrafold branch.
        document.createKey(QStringLiteral("software\\KORVANE\\dyrafold\\FormMain"))
            ->setValue(Text(QStringLiteral("Left"), QStringLiteral("320")));
        // With no values and no subkeys, this key exists in the file only through its own heading.
        document.createKey(QStringLiteral("Software\\Korvane\\Dyrafold\\ListMasks"));
        QCOMPARE(Regedit::Format(document),
                 QByteArray("REGEDIT4\n"
                            "\n"
                            "[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold]\n"
                            "\"LastPathUsed1\"=\"/home/ann\"\n"
                            "\"DirStyle1\"=dword:00000003\n"
                            "\"Minus\"=dword:ffffffff\n"
                            "\n"
                            "[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold\\FormMain]\n"
                            "\"Left\"=\"320\"\n"
                            "\n"
                            "[HKEY_CURRENT_USER\\Software\\Korvane\\Dyrafold\\ListMasks]\n"));
    }

    // Each row is read, then written again: the output shows what was understood and kept.
    void acceptsWhatEditorsWrite_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("rewritten");
        // The lines Format itself writes before the values of key A, so rows built on it differ
        // only in what they test.
        const QByteArray head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n";
        QTest::newRow("CRLF line ends")
            << QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n")
            << head + "\"x\"=\"1\"\n";
        // The first three bytes are the UTF-8 byte order mark. Neither the mark nor the comments
        // come back in the rewritten file.
        QTest::newRow("byte order mark and comments")
            << QByteArray("\xEF\xBB\xBFREGEDIT4\n; exported\n[HKEY_CURRENT_USER\\A]\n"
                          "  ; indented comment\n\"x\"=\"1\"\n")
            << head + "\"x\"=\"1\"\n";
        // The raw text spans two lines, and its indentation is part of what is kept. The value "z"
        // proves that reading resumes on the right line.
        QTest::newRow("unknown types kept verbatim, continuation included")
            << head + "\"bin\"=hex:01,02,\\\n  03,04\n\"exp\"=hex(2):41,00\n\"z\"=\"after\"\n"
            << head + "\"bin\"=hex:01,02,\\\n  03,04\n\"exp\"=hex(2):41,00\n\"z\"=\"after\"\n";
        // A rewrite must read back the same: only indented lines continue a value.
        QTest::newRow("trailing backslash before the next value")
            << head + "\"odd\"=raw\\\n\"x\"=\"1\"\n"
            << head + "\"odd\"=raw\\\n\"x\"=\"1\"\n";
        // The blank line is not indented, so it does not continue the value, and the backslash
        // stays as its last character.
        QTest::newRow("trailing backslash at the end of the file") << head + "\"odd\"=raw\\\r\n\r\n"
                                                                   << head + "\"odd\"=raw\\\n";
        QTest::newRow("stray carriage returns at a continuation's end")
            << head + "\"bin\"=hex:01,\\\r\n  03\r\r\n"
            << head + "\"bin\"=hex:01,\\\n  03\n";
        QTest::newRow("comment after a quoted value") << head + "\"x\"=\"1\" ; one\n"
                                                      << head + "\"x\"=\"1\"\n";
        // 1F is padded to eight digits and written in lower case: 0000001f.
        QTest::newRow("short and upper-case dword") << head + "\"n\"=DWORD:1F\n"
                                                    << head + "\"n\"=dword:0000001f\n";
        // Nine digits do not fit in 32 bits. The value is carried along as raw text instead of
        // being cut short or making the file damaged.
        QTest::newRow("malformed dword kept as it is") << head + "\"n\"=dword:123456789\n"
                                                       << head + "\"n\"=dword:123456789\n";
        QTest::newRow("default value and spaces around =") << head + "@ = \"d\"\n\"x\" =\"1\"\n"
                                                           << head + "@=\"d\"\n\"x\"=\"1\"\n";
        // "X" replaces the text of "x" but takes over its place and spelling, while "y" is new and
        // goes to the end.
        QTest::newRow("key repeated in other case merges, first spelling kept")
            << head + "\"x\"=\"1\"\n\n[hkey_current_user\\a]\n\"X\"=\"2\"\n\"y\"=\"3\"\n"
            << head + "\"x\"=\"2\"\n\"y\"=\"3\"\n";
        // Soft needs no heading because the path of Soft\B already implies it. B has nothing below
        // it, so its heading stays.
        QTest::newRow("parents without values are implied")
            << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Soft]\n\n[HKEY_CURRENT_USER\\Soft\\B]\n")
            << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Soft\\B]\n");
        QTest::newRow("values of the root")
            << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"r\"=\"1\"\n")
            << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"r\"=\"1\"\n");
        // \q is no known escape, so the backslash counts as text. Writing then escapes it, giving
        // \\q, which reads back as the same text.
        QTest::newRow("unknown escape read as written") << head + "\"p\"=\"a\\qb\"\n"
                                                        << head + "\"p\"=\"a\\\\qb\"\n";
        // An empty file counts as an empty store, not as a damaged one.
        QTest::newRow("empty file") << QByteArray() << QByteArray("REGEDIT4\n");
        QTest::newRow("blank lines only") << QByteArray("\n \r\n") << QByteArray("REGEDIT4\n");
    }
    void acceptsWhatEditorsWrite() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, rewritten);
        const Regedit::ParseResult parsed = Regedit::Parse(input);
        QVERIFY2(!parsed.damaged, qPrintable(parsed.problem));
        QCOMPARE(Regedit::Format(parsed.document), rewritten);
    }

    // Looks at the decoded values themselves, because in a read and rewrite matching mistakes in
    // Parse and Format could cancel out.
    void readsValues() {
        const Regedit::ParseResult parsed =
            Regedit::Parse("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Korvane]\n"
                           "\"Path\"=\"C:\\\\x \\\"q\\\" \\n\\r end\\\\\"\n"
                           "\"Big\"=dword:80000000\n"
                           "\"Bin\"=hex:00\n");
        QVERIFY(!parsed.damaged);
        const RegistryKey* key = parsed.document.key(QStringLiteral("software\\korvane"));
        QVERIFY(key);
        QCOMPARE(key->path(), QStringLiteral("Software\\Korvane"));
        QCOMPARE(key->value(QStringLiteral("path"))->text,
                 QStringLiteral("C:\\x \"q\" \n\r end\\"));
        QCOMPARE(key->value(QStringLiteral("BIG"))->dword, 0x80000000u);
        QCOMPARE(key->value(QStringLiteral("Bin"))->kind, RegistryValue::Kind::Other);
        // The input has no heading for Software; it exists as the parent of Korvane.
        QVERIFY(parsed.document.keyExists(QStringLiteral("Software")));
    }

    void refusesBrokenStructure_data() {
        QTest::addColumn<QByteArray>("input");
        const QByteArray head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n";
        QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n");
        QTest::newRow("other header") << QByteArray("Windows Registry Editor Version 5.00\n");
        QTest::newRow("key without ]") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\A\n");
        QTest::newRow("key outside the user's root")
            << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n");
        // The accepted root name is a prefix of this one, so comparing only the beginning would
        // let it through.
        QTest::newRow("root name as a prefix only")
            << QByteArray("REGEDIT4\n[HKEY_CURRENT_USERS\\A]\n");
        QTest::newRow("key removal") << QByteArray("REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n");
        QTest::newRow("value before any key") << QByteArray("REGEDIT4\n\"x\"=\"1\"\n");
        QTest::newRow("unterminated text") << head + "\"x\"=\"1\n";
        QTest::newRow("text cut after a backslash") << head + "\"x\"=\"1\\\n";
        // Read from the left, the quote before 1 closes the name as x= and then 1 stands where the
        // equals sign must be.
        QTest::newRow("unterminated name") << head + "\"x=\"1\"\n";
        QTest::newRow("text after the value") << head + "\"x\"=\"1\"2\n";
        QTest::newRow("no =") << head + "\"x\" \"1\"\n";
        QTest::newRow("a stray line") << head + "x=1\n";
        // In UTF-8 the byte E9 opens a three-byte sequence, which the quote after it cannot
        // continue.
        QTest::newRow("not UTF-8") << head + "\"x\"=\"caf\xE9\"\n";
        QTest::newRow("zero byte") << head + QByteArray("\"x\"=\"a\0b\"\n", 11);
    }
    void refusesBrokenStructure() {
        QFETCH(QByteArray, input);
        const Regedit::ParseResult parsed = Regedit::Parse(input);
        QVERIFY(parsed.damaged);
        QVERIFY(!parsed.problem.isEmpty());
        // Rows starting with head fail after key A was read, yet A must not show up: a damaged
        // file yields no partial content.
        QCOMPARE(parsed.document.keys().size(), 1); // the root only
    }
};

DYRAFOLD_TEST_MAIN(RegeditFormatTest)
#include "tst_regedit_format.moc"
