// The SQLite backend's rewrite of SQL Server / Oracle text: only outside string literals, only what
// SQLite cannot parse.

#include "core/db/sqlitecompat.h"

#include <QTest>

using vek::db::sqlitecompat::translate;

class TstSqliteCompat : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives one input text and the statements expected from it. A single statement still
    // comes back as a one-element list.
    void translate_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QStringList>("out");

        // The CR LF and the quoted '1' pass through, and nothing in this text needs a rewrite.
        QTest::newRow("plain select unchanged")
            << QStringLiteral("select * from tbl_main \r\n where jsrgh ='1'")
            << QStringList{QStringLiteral("select * from tbl_main \r\n where jsrgh ='1'")};
        // Only the bare word gains parentheses. The CR LF and the rest of the assignment list are
        // kept as they are.
        QTest::newRow("bare sysdate") << QStringLiteral("f_handle_time=sysdate,\r\nf_state=70")
                                      << QStringList{QStringLiteral("f_handle_time=sysdate(),\r\nf_state=70")};
        // A word inside quotes is data, so it is not rewritten even when it matches a rewritten
        // name.
        QTest::newRow("sysdate in a literal stays") << QStringLiteral("select 'sysdate' from t")
                                                     << QStringList{QStringLiteral("select 'sysdate' from t")};
        // Both type arguments of convert, nested or not, become string literals. The + that joins
        // the converted date to the time literal becomes ||. getdate() and the style numbers stay.
        QTest::newRow("convert type names quoted")
            << QStringLiteral("where a>=convert(datetime,convert(varchar, getdate(),23)+' 00:00:00.000',120)")
            << QStringList{QStringLiteral(
                   "where a>=convert('datetime',convert('varchar', getdate(),23)||' 00:00:00.000',120)")};
        // The length stays inside the quoted type name, so varchar(10) becomes one literal.
        QTest::newRow("convert with a length") << QStringLiteral("select convert(varchar(10), x, 23)")
                                               << QStringList{QStringLiteral("select convert('varchar(10)', x, 23)")};
        // Arithmetic between numbers and function results keeps + and -. Only a + next to a string
        // literal is taken as concatenation.
        QTest::newRow("plus between numbers stays") << QStringLiteral("select 1+2, len(a)-2")
                                                    << QStringList{QStringLiteral("select 1+2, len(a)-2")};
        QTest::newRow("plus beside a literal") << QStringLiteral("select 'a'+name+'b' from t")
                                               << QStringList{QStringLiteral("select 'a'||name||'b' from t")};
        // The doubled quote keeps the literal open, so the +, sysdate, semicolon and transaction
        // words inside it are left alone. Only the + after the closing quote changes.
        QTest::newRow("quote doubled inside a literal")
            << QStringLiteral("select 'it''s + sysdate; begin tran' + x")
            << QStringList{QStringLiteral("select 'it''s + sysdate; begin tran' || x")};
        // The transaction words become separate BEGIN and COMMIT statements without any semicolon.
        // Semicolons split the rest only outside literals, so 'a;b' stays whole. The CR LF inside
        // the first insert stays, and the ones between statements are dropped.
        QTest::newRow("batch with transaction")
            << QStringLiteral("begin tran\r\ninsert into t values(\r\n'a;b');\r\ninsert into t values('c');\r\ncommit tran")
            << QStringList{QStringLiteral("BEGIN"), QStringLiteral("insert into t values(\r\n'a;b')"),
                           QStringLiteral("insert into t values('c')"), QStringLiteral("COMMIT")};
        // Both TRANSACTION and TRAN are accepted in upper case, and ROLLBACK is split off like
        // COMMIT.
        QTest::newRow("upper-case transaction words") << QStringLiteral("BEGIN TRANSACTION;ROLLBACK TRAN")
                                                      << QStringList{QStringLiteral("BEGIN"), QStringLiteral("ROLLBACK")};
        // Blank pieces between semicolons produce no statements. The trailing semicolon leaves
        // nothing behind.
        QTest::newRow("empty statements dropped") << QStringLiteral(" ; ;select 1;") << QStringList{QStringLiteral("select 1")};
        // An open quote is not closed or reported here. The text goes through as written.
        QTest::newRow("unterminated literal left to the database")
            << QStringLiteral("select 'abc") << QStringList{QStringLiteral("select 'abc")};
    }
    // The call is written ::translate because inside the class, the slot with the same name would
    // hide the free function.
    void translate()
    {
        QFETCH(QString, in);
        QFETCH(QStringList, out);
        QCOMPARE(::translate(in), out);
    }
};

QTEST_GUILESS_MAIN(TstSqliteCompat)
#include "tst_sqlitecompat.moc"
