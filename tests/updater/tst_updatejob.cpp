// The update service's work without the service around it: where the server comes from (the
// administrators' settings or policy, never the registry value users may write), what it installs,
// what it refuses, and the log's line of each request.

#include "formats/policy.h"
#include "formats/settingsfile.h"
#include "serviceprotocol.h"
#include "testworld.h"
#include "upgradejob.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace vekupd::service;
namespace formats = vek::formats;

namespace {

// A programs' folder: the client's file and the administrators' vekora.ini.
struct Folder {
    // Each Folder is a temporary directory of its own, removed with the Folder, so one test's
    // client file and vekora.ini never meet another's.
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    // The path comes from clientPath, the same function the job module uses, so the test writes
    // the old client exactly where runJob looks for it.
    QString client() const { return clientPath(dir.path()); }
};

// The messages the job sent through its send callback, in the order sent, together with the record
// runJob returned.
struct Run {
    QList<QJsonObject> messages;
    JobRecord record;
    // With no message sent, last() is an empty object, so outcome() and the texts read as empty
    // strings instead of failing the test.
    QJsonObject last() const { return messages.isEmpty() ? QJsonObject() : messages.last(); }
    QString outcome() const { return last().value(QStringLiteral("outcome")).toString(); }
    // Only "progress" events count, in order; a successful upgrade yields connect, read, check,
    // write.
    QStringList steps() const
    {
        QStringList s;
        for (const QJsonObject& m : messages)
            if (m.value(QStringLiteral("event")).toString() == QLatin1String("progress"))
                s << m.value(QStringLiteral("step")).toString();
        return s;
    }
};

// A program this machine runs, as the stored new client: the suite's own file.
QByteArray aProgram()
{
    return fileBytes(QCoreApplication::applicationFilePath());
}

// Builds the JobContext the job needs and returns what it did; an omitted verify stays empty,
// which refusals relies on for the publisher row.
Run run(const QString& request, const QString& folder, const QString& ip,
        std::function<QString(const QString&, const QString&)> verify = {})
{
    Run r;
    JobContext c;
    c.folder = folder;
    c.userIp = ip;
    c.send = [&r](const QJsonObject& m) { r.messages << m; };
    c.verifySignature = std::move(verify);
    // A version derived from the file's size: the 10-byte "old client" gives "v10", which
    // serverComesFromTheSettings expects as oldVersion; a missing or empty file gives an empty
    // string.
    c.fileVersion = [](const QString& path) { return QFileInfo(path).size() > 0 ? QStringLiteral("v") + QString::number(QFileInfo(path).size()) : QString(); };
    r.record = runJob(request, c);
    return r;
}

} // namespace

class TstUpdateJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The server of the settings is the one used; "ip" only has to agree with it.
    void serverComesFromTheSettings_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("ip as the login writes it") << "<server>" << "upgraded";
        QTest::newRow("ip in other letter case") << "<SERVER>" << "upgraded";
        QTest::newRow("no ip yet") << "" << "upgraded";
        QTest::newRow("ip of another server") << "10.9.9.9" << "unreachable";
        // Extra connection-string parts in "ip" must not change the server: the row is refused as
        // another server.
        QTest::newRow("ip carrying a driver") << "x;DRIVER={SQLite3};Database=<evil>" << "unreachable";
        QTest::newRow("ip of another sqlite file") << "sqlite:<evil>" << "unreachable";
    }
    void serverComesFromTheSettings()
    {
        QFETCH(QString, ip);
        QFETCH(QString, outcome);
        TestWorld w;
        const QByteArray newer = aProgram();
        w.storeSoftware(QStringLiteral("发现新版本"), QStringLiteral("改动"), newer);
        // Another database whose stored program would be installed if the registry value were used.
        TestWorld evil;
        // The literal is split because E and F are hex digits: written together, the escape would
        // swallow them.
        evil.storeSoftware(QStringLiteral("EVIL"), {}, QByteArray("\x7f" "ELF evil"));
        Folder folder;
        // The settings name the world's own vek database; "ip" rows are compared against this
        // text.
        const QString server = QStringLiteral("sqlite:") + w.dbFile(QStringLiteral("vek"));
        writeBytes(QDir(folder.path()).filePath(QStringLiteral("vekora.ini")), "[plant]\nserver=" + server.toUtf8() + "\n");
        writeBytes(folder.client(), "old client");
        // Placeholders become real paths; the upper-cased copy shows the comparison ignores letter
        // case.
        ip.replace(QStringLiteral("<server>"), server).replace(QStringLiteral("<SERVER>"), server.toUpper());
        ip.replace(QStringLiteral("<evil>"), evil.dbFile(QStringLiteral("vek")));

        const Run r = run(QStringLiteral("upgrade"), folder.path(), ip);
        QCOMPARE(r.outcome(), outcome);
        if (outcome == QLatin1String("upgraded")) {
            QCOMPARE(fileBytes(folder.client()), newer);
            QCOMPARE(r.steps(), (QStringList{"connect", "read", "check", "write"}));
            // The record holds the lowercase hex SHA-256 of exactly the bytes installed.
            QCOMPARE(r.record.sha256, QString::fromLatin1(QCryptographicHash::hash(newer, QCryptographicHash::Sha256).toHex()));
            QCOMPARE(r.record.oldVersion, QStringLiteral("v10"));
            QCOMPARE(r.record.newVersion, QStringLiteral("v%1").arg(newer.size()));
            QCOMPARE(r.last().value(QStringLiteral("text")).toString(), QStringLiteral("升级成功!"));
        } else {
            // Nothing connected, nothing written; the reason is the administrators'.
            QCOMPARE(fileBytes(folder.client()), QByteArray("old client"));
            // A refused server stops the job before its first progress step, so no connection is
            // made at all.
            QVERIFY(r.steps().isEmpty());
            QCOMPARE(r.last().value(QStringLiteral("text")).toString(), QStringLiteral("连接服务器IP地址错误或网络不正常"));
            QVERIFY2(r.record.detail.contains(QLatin1String("another server")), qPrintable(r.record.detail));
        }
    }

    // What the service refuses, leaving the client as it was.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("text");
        QTest::newRow("no server in the settings") << QByteArray("[network]\nport=2136\n") << QByteArray("<newer>")
                                                   << "unreachable" << "连接服务器IP地址错误或网络不正常";
        QTest::newRow("a server that is no address") << QByteArray("[plant]\nserver=a;DRIVER={x}\n") << QByteArray("<newer>")
                                                     << "unreachable" << "连接服务器IP地址错误或网络不正常";
        // A fault elsewhere in the file (port 0) makes the whole settings unusable, even with a
        // valid server present.
        QTest::newRow("settings with a fault") << QByteArray("[plant]\nserver=<server>\n[network]\nport=0\n")
                                               << QByteArray("<newer>") << "unreachable" << "连接服务器IP地址错误或网络不正常";
        // An empty "stored" means storeSoftware is never called, so tbl_soft has no row at all.
        QTest::newRow("no stored row") << QByteArray("[plant]\nserver=<server>\n") << QByteArray() << "no-row"
                                       << "软件下载异常,请与维护人员联系!";
        // Twenty repeated lines of text: enough bytes to read, but not a program of any machine.
        QTest::newRow("no program") << QByteArray("[plant]\nserver=<server>\n") << QByteArray("plain text, not a program of any machine\n").repeated(20)
                                    << "refused" << "数据库中存储的不是可执行程序";
        // A publisher is named but run() passes no verify function, so the job cannot check the
        // signature and refuses.
        QTest::newRow("a publisher without a way to check") << QByteArray("[plant]\nserver=<server>\n[updater]\npublisher=Plant IT\n")
                                                            << QByteArray("<newer>") << "refused" << "存储的程序没有 Plant IT 的有效签名";
    }
    void refusals()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, stored);
        QFETCH(QString, outcome);
        QFETCH(QString, text);
        TestWorld w;
        // "<newer>" stands for the suite's own executable, a program this machine runs.
        if (stored == "<newer>")
            stored = aProgram();
        if (!stored.isEmpty())
            w.storeSoftware(QStringLiteral("发现新版本"), {}, stored);
        Folder folder;
        // The server is filled in only in rows that mention it; rows without a server keep their
        // ini unchanged.
        ini.replace("<server>", "sqlite:" + w.dbFile(QStringLiteral("vek")).toUtf8());
        writeBytes(QDir(folder.path()).filePath(QStringLiteral("vekora.ini")), ini);
        writeBytes(folder.client(), "old client");
        const Run r = run(QStringLiteral("upgrade"), folder.path(), {});
        QCOMPARE(r.outcome(), outcome);
        // Only the start is compared, since a refusal text may carry a detail after it, as
        // signatureDecides shows.
        QVERIFY2(r.last().value(QStringLiteral("text")).toString().startsWith(text), qPrintable(r.last().value(QStringLiteral("text")).toString()));
        QCOMPARE(fileBytes(folder.client()), QByteArray("old client"));
        // Nothing is left beside the client.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{QFileInfo(folder.client()).fileName(), "vekora.ini"}));
    }

    // A publisher named: the signature check decides, and sees the staged file, not the client's.
    void signatureDecides()
    {
        TestWorld w;
        const QByteArray newer = aProgram();
        w.storeSoftware(QStringLiteral("发现新版本"), {}, newer);
        Folder folder;
        writeBytes(QDir(folder.path()).filePath(QStringLiteral("vekora.ini")),
                  "[plant]\nserver=sqlite:" + w.dbFile(QStringLiteral("vek")).toUtf8() + "\n[updater]\npublisher=Plant IT\n");
        writeBytes(folder.client(), "old client");
        QStringList asked;
        // Returning a non-empty text refuses the program and that text is appended to the message;
        // "not staged" would appear instead if the checked file did not hold the stored bytes.
        const auto verify = [&](const QString& staged, const QString& publisher) {
            asked << publisher;
            return fileBytes(staged) == newer ? QStringLiteral("签名者是 “Someone else”") : QStringLiteral("not staged");
        };
        Run r = run(QStringLiteral("upgrade"), folder.path(), {}, verify);
        QCOMPARE(r.outcome(), QStringLiteral("refused"));
        QCOMPARE(r.last().value(QStringLiteral("text")).toString(), QStringLiteral("存储的程序没有 Plant IT 的有效签名：签名者是 “Someone else”"));
        QCOMPARE(fileBytes(folder.client()), QByteArray("old client"));
        // The check is asked once, with the publisher from the settings.
        QCOMPARE(asked, QStringList{"Plant IT"});
        // An empty string from the check accepts the program, and the same folder is then
        // upgraded.
        r = run(QStringLiteral("upgrade"), folder.path(), {}, [](const QString&, const QString&) { return QString(); });
        QCOMPARE(r.outcome(), QStringLiteral("upgraded"));
        QCOMPARE(fileBytes(folder.client()), newer);
    }

    // "info" reads the texts and writes nothing.
    void info()
    {
        TestWorld w;
        w.storeSoftware(QStringLiteral("发现新版本 2.1.2.8"), QStringLiteral("一\n二"), aProgram());
        Folder folder;
        writeBytes(QDir(folder.path()).filePath(QStringLiteral("vekora.ini")), "[plant]\nserver=sqlite:" + w.dbFile(QStringLiteral("vek")).toUtf8() + "\n");
        writeBytes(folder.client(), "old client");
        const Run r = run(QStringLiteral("info"), folder.path(), {});
        // "info" ends with "connected" and carries the row's texts in that last message.
        QCOMPARE(r.outcome(), QStringLiteral("connected"));
        QCOMPARE(r.last().value(QStringLiteral("yhts")).toString(), QStringLiteral("发现新版本 2.1.2.8"));
        QCOMPARE(r.last().value(QStringLiteral("diff")).toString(), QStringLiteral("一\n二"));
        QCOMPARE(r.last().value(QStringLiteral("hasRow")).toBool(), true);
        QCOMPARE(fileBytes(folder.client()), QByteArray("old client"));
        // An unknown request is rejected as bad-request rather than run.
        QCOMPARE(run(QStringLiteral("format c:"), folder.path(), {}).outcome(), QStringLiteral("bad-request"));
    }

    // The log keeps one line a request, whatever the texts hold.
    void logLine()
    {
        JobRecord r;
        r.request = QStringLiteral("upgrade");
        r.server = QStringLiteral("10.0.0.5");
        // Control characters in a field become spaces so they cannot split the line:
        // "evil\nline\tx" is logged as "evil line x", and the "\r\n" of detail becomes two spaces.
        r.userIp = QStringLiteral("evil\nline\tx");
        r.oldVersion = QStringLiteral("2.1.2.7");
        r.newVersion = QStringLiteral("2.1.2.8");
        r.sha256 = QStringLiteral("ab");
        r.outcome = Outcome::Unreachable;
        r.detail = QStringLiteral("why\r\n");
        QCOMPARE(vekupd::service::logLine(QStringLiteral("2030-01-01T00:00:00+08:00"), QStringLiteral("PLANT\\zhang"), r),
                 QStringLiteral("2030-01-01T00:00:00+08:00\tuser=PLANT\\zhang\trequest=upgrade\tserver=10.0.0.5\tip=evil line x\t"
                                "old=2.1.2.7\tnew=2.1.2.8\tsha256=ab\toutcome=unreachable\tdetail=why  "));
    }

    // The administrators' policy takes the place of the file's entries, by the file's own rules.
    void policyOverlay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // what the settings then hold, or "error: …"
        QTest::newRow("server") << "Server" << "10.0.0.9" << "server=10.0.0.9";
        QTest::newRow("name in other case") << "sErVeR" << "db02" << "server=db02";
        QTest::newRow("admins") << "Admins" << "1, 2" << "admins=1|2";
        QTest::newRow("odbc template") << "UpdaterOdbc" << "DRIVER={FreeTDS};SERVER={ip}" << "odbc=DRIVER={FreeTDS};SERVER={ip}";
        QTest::newRow("publisher") << "Publisher" << "Plant IT" << "publisher=Plant IT";
        QTest::newRow("catch-up as a DWORD") << "CatchUp" << "30" << "catch_up=30";
        // 86401 is one second more than a day and is refused, while 30 is taken.
        QTest::newRow("catch-up too long") << "CatchUp" << "86401" << "error: CatchUp";
        QTest::newRow("database") << "DatabaseVek" << "odbc:DSN=vek" << "vek=odbc:DSN=vek";
        // A relative sqlite path is resolved against the settings' folder: "sqlite:hr.db" becomes
        // "sqlite:<base>/hr.db".
        QTest::newRow("database relative sqlite") << "DatabaseHr" << "sqlite:hr.db" << "hr=sqlite:<base>/hr.db";
        QTest::newRow("database of no kind") << "DatabaseEquip" << "ftp://x" << "error: DatabaseEquip";
        // A value holding line breaks is refused as a whole, so it cannot add a section or entry.
        QTest::newRow("a line break smuggling an entry") << "Server" << "x\n[updater]\nodbc=evil" << "error: Server";
        // A name the overlay does not know changes nothing; the file's server stays.
        QTest::newRow("unknown value passed over") << "Other" << "x" << "server=10.0.0.5";
    }
    void policyOverlay()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QTemporaryDir base;
        formats::SettingsFile s = formats::parseSettings("[plant]\nserver=10.0.0.5\nadmins=9\n[databases]\nvek=odbc:DSN=file\n",
                                                         QDir(base.path()).filePath(QStringLiteral("vekora.ini")));
        QVERIFY(s.error.isEmpty());
        formats::applyPolicy(s, {{name, value}}, base.path());
        if (expected.startsWith(QLatin1String("error: "))) {
            // The error must name the policy key and the value's name; mid(7) drops the "error: "
            // prefix.
            QVERIFY2(s.error.contains(QLatin1String("Policies\\Vekora")) && s.error.contains(expected.mid(7)), qPrintable(s.error));
            QCOMPARE(s.server.value_or(QString()), QStringLiteral("10.0.0.5")); // the file's entry stays
            return;
        }
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        // Only the first '=' splits: "vek=odbc:DSN=vek" gives key "vek" and want "odbc:DSN=vek",
        // because section from field 1 runs to the end.
        const QString key = expected.section(QLatin1Char('='), 0, 0), want = expected.section(QLatin1Char('='), 1);
        QString got;
        if (key == QLatin1String("server"))
            got = s.server.value_or(QString());
        else if (key == QLatin1String("admins"))
            got = s.admins.value_or(QStringList()).join(QLatin1Char('|'));
        else if (key == QLatin1String("odbc"))
            got = s.updaterOdbc.value_or(QString());
        else if (key == QLatin1String("publisher"))
            got = s.publisher.value_or(QString());
        else if (key == QLatin1String("catch_up"))
            got = QString::number(s.catchUpSeconds.value_or(-1));
        else
            got = s.databases.value(key);
        QCOMPARE(got, QString(want).replace(QStringLiteral("<base>"), base.path()));
        // Entries the row did not touch must keep the file's values.
        if (key != QLatin1String("admins"))
            QCOMPARE(s.admins.value_or(QStringList()), QStringList{"9"}); // the rest of the file stays
        if (key != QLatin1String("vek"))
            QCOMPARE(s.databases.value(QStringLiteral("vek")), QStringLiteral("odbc:DSN=file"));
    }
};

// A test main without a GUI that still creates a QCoreApplication, which aProgram needs for
// applicationFilePath.
QTEST_GUILESS_MAIN(TstUpdateJob)
#include "tst_updatejob.moc"
