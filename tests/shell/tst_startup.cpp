// Start-up and teardown: the single-instance guard, an unreachable main catalog, the notice port held
// by another program, the libraries mapped at the login window, a corrupt settings file, the upgrade
// hand-over as a process, and the statement the main window's destruction sends.

#include "core/U_datamodule.h"
#include "core/datagram.h"
#include "U_main.h"
#include "startup.h"
#include "loggedinclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

using namespace vek;

namespace {

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A client process (the test build) in the test's world, its message boxes written to a log and
// answered at once.
struct ClientRun {
    QProcess process;
    QString log;

    ClientRun(const TestWorld& w, const QString& ini, const QString& name, const QString& program = {})
    {
        log = w.dir() + QLatin1Char('/') + name + QStringLiteral(".boxes");
        QProcessEnvironment env = clientEnvironment(w, ini);
        env.insert(QStringLiteral("VEKORA_MESSAGE_LOG"), log);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(w.dir());
        process.setProgram(program.isEmpty() ? QStringLiteral(VEK_TEST_BIN_DIR "/P_vekclient") : program);
    }
    ~ClientRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QStringList boxes() const { return readLines(log); }
    // What a failed wait reports: whether the client still runs, how it ended, what it wrote.
    QString describe()
    {
        QString d = process.state() == QProcess::NotRunning
                        ? QStringLiteral("the client ended (exit code %1, %2)")
                              .arg(process.exitCode())
                              .arg(process.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crashed"))
                        : QStringLiteral("the client still runs");
        d += QStringLiteral("; boxes: ") + boxes().join(QStringLiteral(" | "));
        d += QStringLiteral("; stderr: ") + QString::fromUtf8(process.readAllStandardError());
        return d;
    }
    bool waitForBox(int ms = 15000) const
    {
        return QTest::qWaitFor([&] { return !boxes().isEmpty(); }, ms);
    }
};

// Whether a socket holds the UDP port. On Linux it is read from the kernel's tables: a probe that binds
// the port itself holds it for an instant, and a client binding in that instant fails with "address
// already in use" (under load the instant grows long enough to be hit).
bool portTaken(quint16 port)
{
#ifdef Q_OS_LINUX
    for (const QString& table : {QStringLiteral("/proc/net/udp"), QStringLiteral("/proc/net/udp6")}) {
        QFile f(table);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() < 2)
                continue;
            const QByteArray& local = fields.at(1); // address:port, both in hexadecimal
            bool ok = false;
            if (local.mid(local.lastIndexOf(':') + 1).toUShort(&ok, 16) == port && ok)
                return true;
        }
    }
    return false;
#else
    QUdpSocket s;
    return !s.bind(QHostAddress::AnyIPv4, port);
#endif
}

#ifdef Q_OS_LINUX
// Whether one of the mapped files is the library `name` ("libpulse.so" for "libpulse.so.0.24.2").
bool mapsOne(const QStringList& mapped, const char* name)
{
    for (const QString& file : mapped)
        if (file == QLatin1String(name) || file.startsWith(QLatin1String(name) + QLatin1Char('.')))
            return true;
    return false;
}
#endif

} // namespace

class TstStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondCopyIsRefused()
    {
        TestWorld w(true);
        const quint16 port = freeUdpPort();
        const QString ini = w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(port));
        QVERIFY(!portTaken(port));
        ClientRun first(w, ini, QStringLiteral("first"));
        first.process.start();
        QVERIFY(first.process.waitForStarted());
        QVERIFY2(QTest::qWaitFor([&] { return portTaken(port); }, 15000),
                 qPrintable(QStringLiteral("the first client never bound its port: ") + first.describe()));

        ClientRun second(w, ini, QStringLiteral("second"));
        second.process.start();
        QVERIFY(second.process.waitForFinished(15000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QCOMPARE(second.boxes(), QStringList{QStringLiteral("提示\t48\t程序已经运行，请在托盘中打开！")});

        QTest::qWait(300);
        QCOMPARE(first.process.state(), QProcess::Running);
        QVERIFY(first.boxes().isEmpty());
    }

    void unreachableMainCatalogDoesNotStopTheStart()
    {
        TestWorld w(true);
        const quint16 port = freeUdpPort();
        const QString ini = w.writeIni(QStringLiteral("[network]\nport=%1\n[databases]\nvek=sqlite:%2/nowhere/vek.sqlite\n")
                                           .arg(port)
                                           .arg(w.dir()));
        QVERIFY(!portTaken(port));
        ClientRun run(w, ini, QStringLiteral("run"));
        run.process.start();
        QVERIFY2(run.waitForBox(), qPrintable(run.describe()));
        const QStringList boxes = run.boxes();
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Vekora客户端\t16\t")), qPrintable(boxes.first()));
        QVERIFY2(boxes.first().contains(QStringLiteral("unable to open database file")), qPrintable(boxes.first()));
        // The start goes on: the main window holds the port and the login dialog waits.
        QVERIFY2(QTest::qWaitFor([&] { return portTaken(port); }, 15000), qPrintable(run.describe()));
        QCOMPARE(run.process.state(), QProcess::Running);
    }

    void portHeldEndsWithExitCode1()
    {
        TestWorld w(true);
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
        const QString ini = w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(holder.localPort()));
        ClientRun run(w, ini, QStringLiteral("run"));
        run.process.start();
        QVERIFY(run.process.waitForFinished(15000));
        QCOMPARE(run.process.exitCode(), 1);
        const QStringList boxes = run.boxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Vekora客户端\t16\t")), qPrintable(boxes.first()));
        QVERIFY2(boxes.first().contains(QStringLiteral("address is already in use"), Qt::CaseInsensitive), qPrintable(boxes.first()));
    }

#ifdef Q_OS_LINUX
    // At its login window the client has mapped what its settings need and no more: with every
    // database an SQLite file, the SQLite driver but not the ODBC one, no image plugin beyond JPEG's,
    // and no Qt Multimedia or PulseAudio. These come with the first notice that has a sound file.
    void loginWindowMapsOnlyWhatTheSettingsNeed()
    {
        TestWorld w(true);
        const quint16 port = freeUdpPort();
        ClientRun run(w, w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(port)), QStringLiteral("run"));
        run.process.start();
        // The login dialog's show writes the start-up trace.
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(w.dir() + QStringLiteral("/log.txt")); }, 30000),
                 qPrintable(run.describe()));
        const QStringList atLogin = mappedLibraries(run.process.processId());
        const QString seen = atLogin.join(QLatin1Char(' '));
        for (const char* needed : {"libqsqlite.so", "libqjpeg.so"})
            QVERIFY2(mapsOne(atLogin, needed), qPrintable(QStringLiteral("%1 is missing: %2").arg(needed, seen)));
        for (const char* unneeded : {"libqsqlodbc.so", "libodbc.so", "libqgif.so", "libqico.so", "libQt6Multimedia.so",
                                     "libpulse.so", "libvek_sound.so"})
            QVERIFY2(!mapsOne(atLogin, unneeded), qPrintable(QStringLiteral("%1 at the login: %2").arg(unneeded, seen)));

        writeBytes(w.dir() + QStringLiteral("/Audio.wav"), toneWave());
        QUdpSocket sender;
        sender.writeDatagram(notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("声音")),
                             QHostAddress::LocalHost, port);
        QVERIFY2(QTest::qWaitFor([&] {
                     const QStringList now = mappedLibraries(run.process.processId());
                     return mapsOne(now, "libvek_sound.so") && mapsOne(now, "libQt6Multimedia.so");
                 }, 30000),
                 qPrintable(mappedLibraries(run.process.processId()).join(QLatin1Char(' ')) + QStringLiteral("; ") + run.describe()));
        QVERIFY(run.boxes().isEmpty());
    }

    // A database reached over ODBC brings the ODBC driver: the personnel directory's, which the login
    // dialog's show opens (the data source is missing: its error box is answered and the login waits).
    void odbcDatabaseBringsTheOdbcDriver()
    {
        TestWorld w(true);
        ClientRun run(w, w.writeIni(QStringLiteral("[network]\nport=%1\n[databases]\nhr=odbc:DSN=vek_no_such_source\n").arg(freeUdpPort())),
                      QStringLiteral("run"));
        run.process.start();
        QVERIFY2(run.waitForBox(30000), qPrintable(run.describe()));
        QVERIFY2(run.boxes().first().startsWith(QStringLiteral("Vekora客户端\t16\t")), qPrintable(run.boxes().first()));
        const QStringList mapped = mappedLibraries(run.process.processId());
        QVERIFY2(mapsOne(mapped, "libqsqlodbc.so"), qPrintable(mapped.join(QLatin1Char(' '))));
    }
#endif

    void corruptSettingsNamedWithPath()
    {
        TestWorld w(true);
        const QString ini = w.dir() + QStringLiteral("/broken.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[databases]\nvek\n");
        f.close();
        ClientRun run(w, ini, QStringLiteral("run"));
        run.process.start();
        QVERIFY(run.process.waitForFinished(15000));
        QCOMPARE(run.process.exitCode(), 1);
        QVERIFY2(run.boxes().value(0).contains(ini), qPrintable(run.boxes().value(0)));
    }

    // The hand-over starts <folder>/p_vekupd and ends the process with exit code 0; without an updater
    // the user is told and the process goes on.
    void handoverAsProcess()
    {
        TestWorld w(true);
        const QString folder = w.dir() + QStringLiteral("/install");
        QVERIFY(QDir().mkpath(folder));
        const QString probe = folder + QStringLiteral("/probe");
        QVERIFY(QFile::copy(QStringLiteral(VEK_PROBE), probe));
        const QString marker = w.dir() + QStringLiteral("/updater-ran");
        const QString updater = folder + QStringLiteral("/p_vekupd");
        {
            QFile s(updater);
            QVERIFY(s.open(QIODevice::WriteOnly));
            s.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8());
        }
        QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString ini = w.writeIni();

        ClientRun run(w, ini, QStringLiteral("run"), probe);
        run.process.start();
        QVERIFY(run.process.waitForFinished(15000));
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY(run.boxes().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));

        QVERIFY(QFile::remove(updater));
        ClientRun missing(w, ini, QStringLiteral("missing"), probe);
        missing.process.start();
        QVERIFY(missing.process.waitForFinished(15000));
        QCOMPARE(missing.process.exitCode(), 3); // the probe's code for "not handed over"
        QCOMPARE(missing.boxes().size(), 1);
        QVERIFY2(missing.boxes().first().startsWith(QStringLiteral("提示\t48\t")), qPrintable(missing.boxes().first()));
        QVERIFY2(missing.boxes().first().contains(updater), qPrintable(missing.boxes().first()));
    }

    // The data module reports an unreachable main catalog in the default error box and stays usable.
    void dataModuleWithUnreachableCatalog()
    {
        TestWorld w;
        Settings s = w.settings();
        s.setDatabase(QStringLiteral("vek"), QStringLiteral("sqlite:") + w.dir() + QStringLiteral("/missing.sqlite"));
        MessageRecorder boxes;
        const std::unique_ptr<TDataModule1> opened = openDataModule(s);
        TDataModule1& dm = *opened;
        QVERIFY(boxes.boxes.isEmpty()); // the catalog is opened on the worker: the window's thread goes on
        QTRY_VERIFY_WITH_TIMEOUT(dm.worker().pending() == 0, 60000);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Vekora客户端"));
        QCOMPARE(boxes.boxes[0].flags, 16);
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("unable to open database file")));
        QVERIFY(!dm.ADOConnection1.isOpen());
        QVERIFY(!dm.ADOConnectionORA.isOpen() && !dm.ADOConnectionJXB.isOpen() && !dm.ADOConnection169.isOpen());
    }

    void disconnectallClosesEveryConnection()
    {
        TestWorld w;
        TDataModule1 dm(w.settings(), w.workstation());
        dm.ADOConnectionORA.open();
        dm.ADOConnectionJXB.open();
        dm.ADOConnection169.open();
        dm.disconnectall();
        QVERIFY(!dm.ADOConnection1.isOpen() && !dm.ADOConnectionORA.isOpen() && !dm.ADOConnectionJXB.isOpen() &&
                !dm.ADOConnection169.isOpen());
    }

    // Destroying a never-shown main window clears the online address with the empty login name.
    void destructionClearsTheOnlineAddress()
    {
        LoggedInClient c({.rows = [](const TestWorld& w) {
                              w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('20','厂部','','10.0.0.7');"
                                                                          "insert into tbl_dzb(code,name,vekyhm,zxip) values('2001','张三','10231','10.0.0.8')"));
                          },
                          .user = {},
                          .mainWindow = false});
        StatementTrace trace(c.w);
        c.openMainWindow();
        c.m.reset();
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 QStringList{QStringLiteral("update tbl_dzb set zxip='' \r\n where vekyhm=''")});
        QCOMPARE(c.w.rows(QStringLiteral("vek"), QStringLiteral("select code, zxip from tbl_dzb order by code")),
                 (QList<QStringList>{{"20", ""}, {"2001", "10.0.0.8"}}));
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
