// Deployment settings: defaults, what a file may say, a corrupt file reported with its path, and a file
// saved by Notepad (UTF-8 with a byte-order mark, CR LF) read by the client and by the updater alike
// (both through formats/settingsfile.h), with the lines the two once read differently.

#include "core/settings.h"
#include "formats/regularfile.h"
#include "formats/settingsfile.h"
#include "testworld.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace vek;

namespace {
// Writes `text` byte for byte into vekora.ini inside `dir`, truncating any earlier contents, and
// returns that path. Each test gets its own temporary folder, so every test reads exactly the
// bytes it wrote.
QString write(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.path() + QStringLiteral("/vekora.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}
// The template the updater connects with: the settings file it finds ($VEKORA_CONFIG here), else the
// built-in template.
QString updaterTemplate(const QString& path)
{
    // settingsFilePath() picks up the file named by VEKORA_CONFIG, so the updater's reader goes
    // through its own lookup rather than taking the path directly. The variable is process-wide,
    // so it is unset again before returning to keep it from leaking into later tests.
    qputenv("VEKORA_CONFIG", path.toUtf8());
    // The updater's reader does not stop at faults. When the file names no template, or an empty
    // or comment-only one, updaterOdbc stays empty and value_or falls back to the built-in
    // template.
    const QString odbc =
        formats::readSettingsFile(formats::settingsFilePath()).updaterOdbc.value_or(formats::defaultUpdaterOdbc());
    qunsetenv("VEKORA_CONFIG");
    return odbc;
}

// The template the rows expect when the file gives none; "{ip}" stays literal here.
const QString kBuiltIn = QStringLiteral("DRIVER={FreeTDS};SERVER={ip};PORT=1433;DATABASE=vek;UID=sa;PWD=vx");

} // namespace

class TstSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults()
    {
        // The default SQLite files are built under this folder: "/srv/data" + "/vekora/" + name +
        // ".sqlite".
        qputenv("XDG_DATA_HOME", "/srv/data");
        const Settings s = Settings::defaults();
        QCOMPARE(s.database(QStringLiteral("vek")), QStringLiteral("sqlite:/srv/data/vekora/vek.sqlite"));
        QCOMPARE(s.database(QStringLiteral("ServiceCenter")), QStringLiteral("sqlite:/srv/data/vekora/ServiceCenter.sqlite"));
        QCOMPARE(s.database(QStringLiteral("hr")), QStringLiteral("sqlite:/srv/data/vekora/hr.sqlite"));
        QCOMPARE(s.database(QStringLiteral("equip")), QStringLiteral("sqlite:/srv/data/vekora/equip.sqlite"));
        QCOMPARE(s.admins.size(), 3);
        QCOMPARE(s.port, quint16(2136));
        // The defaults give three admins; only their count is checked here.
        QCOMPARE(s.catchUpSeconds, 0); // the catch-up is off unless a file turns it on
        // Unset so that later tests see the environment they started with.
        qunsetenv("XDG_DATA_HOME");
    }

    void readsAFile()
    {
        QTemporaryDir dir;
        const QString path = write(dir, "; plant settings\n"
                                        "[databases]\n"
                                        "vek=odbc:DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;DATABASE=vek;UID=sa;PWD=vx   ; ADOConnection1\n"
                                        "ServiceCenter = sqlite:data/sc.sqlite\n"
                                        "[plant]\n"
                                        "server=10.0.0.5\n"
                                        "admins=20001, 20002 ,3001\n"
                                        "update_host=10.0.0.9\n"
                                        "[updater]\n"
                                        "odbc=DRIVER={FreeTDS};SERVER={ip};DATABASE=vek\n"
                                        "[network]\n"
                                        "port=31999\n"
                                        "[notices]\n"
                                        "catch_up=30 ; seconds\n"
                                        "[databases]\n"
                                        "timeout=40\n");
        // The file exercises comments after values, blanks around '=' and ',', a lower-case lookup
        // of "ServiceCenter", and a second [databases] section that still adds "timeout".
        const Settings s = Settings::fromFile(path);
        QCOMPARE(s.source, path);
        QCOMPARE(s.database(QStringLiteral("vek")),
                 QStringLiteral("odbc:DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;DATABASE=vek;UID=sa;PWD=vx"));
        // A relative SQLite path is resolved against the folder the settings file lies in, not the
        // working directory.
        QCOMPARE(s.database(QStringLiteral("servicecenter")), QStringLiteral("sqlite:") + dir.path() + QStringLiteral("/data/sc.sqlite"));
        // Databases the file does not name keep their defaults.
        QVERIFY(s.database(QStringLiteral("hr")).endsWith(QStringLiteral("/vekora/hr.sqlite"))); // default kept
        QCOMPARE(s.server, QStringLiteral("10.0.0.5"));
        QCOMPARE(s.admins, (QStringList{"20001", "20002", "3001"}));
        QCOMPARE(s.updateHost, QStringLiteral("10.0.0.9"));
        QCOMPARE(s.updaterOdbc, QStringLiteral("DRIVER={FreeTDS};SERVER={ip};DATABASE=vek"));
        QCOMPARE(s.port, quint16(31999));
        QCOMPARE(s.catchUpSeconds, 30);
        QCOMPARE(s.databaseTimeoutSeconds, 40);
    }

    void corrupt_data()
    {
        // "where" is the text the error must contain: a line number counted from 1 with blank
        // lines included, or "UTF-8" for an encoding fault.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("where");
        QTest::newRow("no equals sign") << QByteArray("[databases]\nvek sqlite:x\n") << QStringLiteral("第 2 行");
        QTest::newRow("value before a section") << QByteArray("vek=sqlite:x\n") << QStringLiteral("第 1 行");
        QTest::newRow("unterminated section") << QByteArray("[plant\n") << QStringLiteral("第 1 行");
        QTest::newRow("unknown database") << QByteArray("[databases]\n\nmysql=sqlite:x\n") << QStringLiteral("第 3 行");
        QTest::newRow("unknown locator") << QByteArray("[databases]\nvek=postgres://x\n") << QStringLiteral("第 2 行");
        QTest::newRow("empty sqlite file") << QByteArray("[databases]\nhr=sqlite:\n") << QStringLiteral("第 2 行");
        // 70000 does not fit a port, which ends at 65535.
        QTest::newRow("bad port") << QByteArray("[network]\nport=70000\n") << QStringLiteral("第 2 行");
        QTest::newRow("catch-up that is no number") << QByteArray("[notices]\ncatch_up=half a minute\n") << QStringLiteral("第 2 行");
        // Both time-out rows are rejected while 40 is accepted in readsAFile, so the accepted
        // range lies between them.
        QTest::newRow("database time-out of none") << QByteArray("[databases]\ntimeout=0\n") << QStringLiteral("第 2 行");
        QTest::newRow("database time-out beyond ten minutes") << QByteArray("[databases]\ntimeout=601\n") << QStringLiteral("第 2 行");
        // 86401 is one second more than a day.
        QTest::newRow("catch-up beyond a day") << QByteArray("[notices]\n\ncatch_up=86401\n") << QStringLiteral("第 3 行");
        // 0xFF and 0xFE never occur in valid UTF-8, so the message names the encoding rather than
        // a line.
        QTest::newRow("not utf-8") << QByteArray("[plant]\nserver=\xff\xfe\n") << QStringLiteral("UTF-8");
    }
    void corrupt()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString path = write(dir, text);
        // The error must name the file's own path as well as where in it the fault lies.
        const QString error = errorOf([&] { Settings::fromFile(path); });
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(where), qPrintable(error));
    }

    void savedByNotepad_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The same settings in three encodings; every row must read alike.
        const QByteArray body = "[updater]\r\nodbc=DRIVER={FreeTDS};SERVER={ip};DATABASE=vek2\r\n"
                                "[plant]\r\nserver=10.0.0.7\r\nadmins=1,2\r\n";
        QTest::newRow("UTF-8 with a byte-order mark, CR LF") << QByteArray("\xEF\xBB\xBF") + body;
        // The copy is needed because replace() changes the array it is called on, and body is
        // const.
        QTest::newRow("UTF-8 with a byte-order mark, LF") << QByteArray("\xEF\xBB\xBF") + QByteArray(body).replace("\r\n", "\n");
        QTest::newRow("UTF-8, CR LF") << body;
    }
    void savedByNotepad()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString path = write(dir, text);
        const Settings s = Settings::fromFile(path);
        QCOMPARE(s.updaterOdbc, QStringLiteral("DRIVER={FreeTDS};SERVER={ip};DATABASE=vek2"));
        QCOMPARE(s.server, QStringLiteral("10.0.0.7"));
        QCOMPARE(s.admins, (QStringList{"1", "2"}));
        // The updater's reader, on the same bytes, must give the same template as the client.
        QCOMPARE(updaterTemplate(path), QStringLiteral("DRIVER={FreeTDS};SERVER={ip};DATABASE=vek2"));
    }

    // Lines the client and the updater once read differently: now one reading, the same template for
    // both.
    void bothProgramsReadTheSame_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("odbc");
        // A '#' or ';' starts a comment only after a blank; in this row a space precedes it.
        QTest::newRow("'#' comment after the value") << QByteArray("[updater]\nodbc=DRIVER={x};SERVER={ip} # test server\n")
                                                     << "DRIVER={x};SERVER={ip}";
        QTest::newRow("';' comment after the value") << QByteArray("[updater]\nodbc=DRIVER={x};SERVER={ip}\t; test\n")
                                                     << "DRIVER={x};SERVER={ip}";
        // Here '#' and ';' follow other characters, so they stay part of the value.
        QTest::newRow("';' and '#' inside the string") << QByteArray("[updater]\nodbc=DRIVER={x};SERVER={ip};PWD=a#1;\n")
                                                       << "DRIVER={x};SERVER={ip};PWD=a#1;";
        QTest::newRow("comment lines") << QByteArray("# plant\n; settings\n[updater]\n# odbc=commented\n  ; odbc=too\nodbc=X\n")
                                       << "X";
        // Section and key names match without regard to case, and blanks around brackets, names
        // and values are dropped.
        QTest::newRow("blank lines, blanks around names") << QByteArray("\n\n  [ Updater ]  \n\n   ODBC =  X  \n\n") << "X";
        QTest::newRow("CR LF") << QByteArray("[updater]\r\nodbc=X\r\n") << "X";
        // The byte-order mark is skipped, and a final line ended by a lone CR still counts.
        QTest::newRow("byte-order mark, CR alone at the end") << QByteArray("\xEF\xBB\xBF[updater]\r\nodbc=X\r") << "X";
        QTest::newRow("empty template: the built-in one") << QByteArray("[updater]\nodbc=\n") << kBuiltIn;
        QTest::newRow("only a comment: the built-in one") << QByteArray("[updater]\nodbc= ; none yet\n") << kBuiltIn;
        // A section may be reopened, and the last odbc entry read wins.
        QTest::newRow("a later entry wins") << QByteArray("[updater]\nodbc=A\n[plant]\nserver=1\n[updater]\nodbc=B\n") << "B";
        // Only "odbc" under [updater] names the template.
        QTest::newRow("odbc of another section") << QByteArray("[plant]\nodbc=X\n") << kBuiltIn;
    }
    void bothProgramsReadTheSame()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, odbc);
        QTemporaryDir dir;
        const QString path = write(dir, text);
        // Each row is checked through both readers, so any difference between them fails here.
        QCOMPARE(Settings::fromFile(path).updaterOdbc, odbc);
        QCOMPARE(updaterTemplate(path), odbc);
    }

    // A fault elsewhere stops the client with the line's number; the updater, started without the
    // client, still connects with the template the file names.
    void faultElsewhere_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("odbc");
        // Settings::fromFile reports the first fault it meets, whereas the updater's reader skips
        // faulty lines and keeps the valid entries.
        QTest::newRow("unclosed section after it") << QByteArray("[updater]\nodbc=X\n[plant\nodbc=Y\n") << "第 3 行" << "X";
        QTest::newRow("unclosed section before it") << QByteArray("[updater\nodbc=Y\n[updater]\nodbc=X\n") << "第 1 行" << "X";
        QTest::newRow("bad port") << QByteArray("[network]\nport=0\n[updater]\nodbc=X\n") << "第 2 行" << "X";
        QTest::newRow("value before any section") << QByteArray("odbc=Y\n[updater]\nodbc=X\n") << "第 1 行" << "X";
        QTest::newRow("first of two faults") << QByteArray("[updater]\nodbc=X\nnonsense\n[databases]\nmysql=sqlite:x\n")
                                             << "第 3 行" << "X";
        // An invalid byte on another line does not keep the updater from its template.
        QTest::newRow("not UTF-8") << QByteArray("[updater]\nodbc=X\n[plant]\nserver=\xff\n") << "UTF-8" << "X";
    }
    void faultElsewhere()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, where);
        QFETCH(QString, odbc);
        QTemporaryDir dir;
        const QString path = write(dir, text);
        // The client refuses the file as a whole, naming the file and the line.
        const QString error = errorOf([&] { Settings::fromFile(path); });
        QVERIFY2(error.contains(path) && error.contains(where), qPrintable(error));
        QCOMPARE(updaterTemplate(path), odbc);
    }

    // A FIFO named as the settings file would hold the start forever: it is refused with its path.
    void fifoRefused()
    {
#ifndef Q_OS_UNIX
        // mkfifo exists only on POSIX systems.
        QSKIP("FIFOs in the file system are a POSIX matter");
#else
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/vekora.ini");
        // 0600 lets only the owner read and write; creating the FIFO must succeed for the test to
        // mean anything.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // A plain open() of a FIFO waits for a writer, so fromFile must refuse the FIFO before
        // opening it, or the test hangs.
        const QString error = errorOf([&] { Settings::fromFile(path); });
        QVERIFY2(error.contains(path), qPrintable(error));
        // The updater's reader treats the refused file as naming no template.
        QCOMPARE(updaterTemplate(path), kBuiltIn); // the built-in template
#endif
    }

    // The one reader of every file the two programs open: what is no regular file within its bound is
    // refused at once, without a blocking open and before anything is allocated for it.
    void boundedReads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("state");
        QTest::newRow("a regular file within the bound") << "small" << int(formats::FileState::Read);
        QTest::newRow("nothing there") << "missing" << int(formats::FileState::Missing);
        // A folder is refused, not reported as missing.
        QTest::newRow("a folder") << "folder" << int(formats::FileState::Refused);
#ifdef Q_OS_UNIX
        QTest::newRow("a FIFO") << "fifo" << int(formats::FileState::Refused);
        // The link is followed; /dev/zero is no regular file and would never reach an end.
        QTest::newRow("a link to /dev/zero") << "zero" << int(formats::FileState::Refused);
        // 1 << 30 bytes is 1073741824, far above the 1048576-byte bound used below; the file is
        // sparse, so it takes almost no disk.
        QTest::newRow("a sparse file of 1 GB") << "huge" << int(formats::FileState::Refused);
#endif
    }
    void boundedReads()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        if (kind == QLatin1String("small")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("[plant]\nserver=10.0.0.5\n") > 0);
        } else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
#ifdef Q_OS_UNIX
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == QLatin1String("huge")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(1) << 30));
        }
#endif
        // Each case must finish within 1000 ms, which catches a blocking open or an endless read.
        QElapsedTimer clock;
        clock.start();
        // Filled beforehand so the check below proves that any result other than Read leaves
        // `bytes` empty rather than keeping stale contents.
        QByteArray bytes("left from before");
        QString error;
        // The bound is 1024 * 1024 = 1048576 bytes.
        const auto got = formats::readRegularFile(path, 1024 * 1024, &bytes, &error);
        QCOMPARE(int(got), state);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        QCOMPARE(bytes, got == formats::FileState::Read ? QByteArray("[plant]\nserver=10.0.0.5\n") : QByteArray());
        // Only a refusal must give a reason; a missing file need not.
        if (got == formats::FileState::Refused)
            QVERIFY2(!error.isEmpty(), "a refusal says why");
    }

    void namedFileMissing()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/nowhere.ini");
        qputenv("VEKORA_CONFIG", path.toUtf8());
        // Settings::load finds the file through VEKORA_CONFIG, and a named file that does not
        // exist is an error naming its path.
        const QString error = errorOf([] { Settings::load(); });
        // Unset before the check, because a failing QVERIFY2 returns at once and would leave the
        // variable set.
        qunsetenv("VEKORA_CONFIG");
        QVERIFY2(error.contains(path), qPrintable(error));
    }
};

// Runs the test slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
