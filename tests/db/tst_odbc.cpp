// The ODBC backend, against the SQLite ODBC driver: statements go through unchanged, rows come back
// by column name, and errors carry the driver's text.

#include "core/db/connection.h"
#include "required.h"
#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "testworld.h"

#include <QSqlDatabase>
#include <QTest>

using namespace vek;
using namespace vek::db;

class TstOdbc : public QObject {
    Q_OBJECT
private:
    // Gives the "odbc:" prefix and then a DSN-less ODBC string that names the SQLite3 driver and
    // the database file of the vek role in the test world.
    static QString locator(const TestWorld& w)
    {
        return QStringLiteral("odbc:DRIVER={SQLite3};Database=") + w.dbFile(QStringLiteral("vek"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every test below needs Qt's QODBC plugin, and this check runs once before any of them.
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            VEK_SKIP_UNLESS_COMPLETE("Qt's ODBC driver is not installed");
    }

    void openQueryExecute()
    {
        TestWorld w;
        // The name and dialect are the ones connectionFor in the statement tests gives the vek
        // role, but here the ODBC driver opens the SQLite file. SQL Server text that SQLite cannot
        // run therefore fails in the driver.
        Connection c(QStringLiteral("ADOConnection1"), Dialect::SqlServer, locator(w));
        Query q(&c);
        q.add(QStringLiteral("insert into tbl_sys(yhm,kl) values(") + sqlLiteral(QStringLiteral("softvercheck")) +
              QLatin1Char(',') + sqlLiteral(QStringLiteral("2.1.2.8")) + QLatin1Char(')'));
        // No open() call comes before this execute(). The isOpen check below expects the
        // connection to be open by now.
        q.execute();
        QVERIFY(c.isOpen());
        // The query object is reused after clearing its lines, so the select runs on the same
        // connection that did the insert.
        q.clear();
        q.add(QStringLiteral("select kl from tbl_sys where yhm='softvercheck'"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // The column is written kl but read as "KL", so the lookup by name is expected to ignore
        // case.
        QCOMPARE(q.asString(QStringLiteral("KL")), QStringLiteral("2.1.2.8"));
        // This reads the value back outside the connection, which shows that the insert reached
        // the database file itself.
        QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select kl from tbl_sys")), QStringLiteral("2.1.2.8"));
    }

    // The text reaches the server as written: no SQLite rewrite of SQL Server functions.
    void textPassedUnchanged()
    {
        TestWorld w;
        Connection c(QStringLiteral("ADOConnection1"), Dialect::SqlServer, locator(w));
        // The trace is attached before the query runs, so it records the failing statement too,
        // including the doubled blank after select.
        StatementTrace trace(c);
        Query q(&c);
        q.add(QStringLiteral("select  getdate() aa"));
        const QString error = errorOf([&] { q.open(); }); // the SQLite ODBC driver has no getdate()
        QVERIFY2(error.contains(QStringLiteral("getdate")), qPrintable(error));
        QCOMPARE(trace.texts(), QStringList{QStringLiteral("select  getdate() aa")});
    }

    void badStatementCarriesDriverText()
    {
        TestWorld w;
        Connection c(QStringLiteral("ADOConnection1"), Dialect::SqlServer, locator(w));
        Query q(&c);
        q.add(QStringLiteral("select * from no_such_table"));
        const QString error = errorOf([&] { q.open(); });
        // "no such table" is SQLite's own wording, so the message must come from the driver with
        // its text kept.
        QVERIFY2(error.contains(QStringLiteral("no such table")), qPrintable(error));
    }

    void unreachableServer()
    {
        // Nothing listens on port 1 of the loopback address: the driver's refusal comes back as the error.
        Connection c(QStringLiteral("ADOConnection1"), Dialect::SqlServer,
                     QStringLiteral("odbc:DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=1;DATABASE=vek;UID=sa;PWD=vx;TDS_Version=7.3"));
        const QString error = errorOf([&] { c.open(); });
        // Checking for non-blank text first means an empty message is reported apart from a
        // message with other wording.
        QVERIFY2(!error.trimmed().isEmpty(), "empty error text");
        QVERIFY2(error.contains(QStringLiteral("connect"), Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(!c.isOpen());

        // No driver manager knows this driver name. Managers word the error differently, so either
        // the name or "not found" is accepted.
        Connection noDriver(QStringLiteral("ADOConnection169"), Dialect::SqlServer,
                            QStringLiteral("odbc:DRIVER={No Such Driver};SERVER=127.0.0.1"));
        const QString driverError = errorOf([&] { noDriver.open(); });
        QVERIFY2(driverError.contains(QStringLiteral("No Such Driver"), Qt::CaseInsensitive) ||
                     driverError.contains(QStringLiteral("not found"), Qt::CaseInsensitive),
                 qPrintable(driverError));
    }
};

QTEST_GUILESS_MAIN(TstOdbc)
#include "tst_odbc.moc"
