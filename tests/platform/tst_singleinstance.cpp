// The single-instance guard: held, refused to a second holder, and a lock that cannot be made at all
// (its path a folder or a symbolic link) reported with the reason; the client then does not start.

#include "platform/singleinstance.h"
#include "testworld.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vek;
using Result = platform::SingleInstance::Result;

// Each test points XDG_RUNTIME_DIR (or, in fallbackFolder, TMPDIR) at a folder below m_dir, so the
// guard's lock lands where the test can prepare it beforehand and inspect it afterwards.
class TstSingleInstance : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The lock path the guard is expected to use while XDG_RUNTIME_DIR is m_dir: the runtime
    // folder plus the name given to acquire and ".lock".
    QString lockPath() const { return m_dir.path() + QStringLiteral("/vek_client.lock"); }

private Q_SLOTS:
    void init()
    {
        // Both removals are needed because an earlier test may have left the lock path as a folder
        // (unusablePath, "a folder"), which QFile::remove cannot delete, or as a file or symbolic
        // link, which removeRecursively does not delete.
        QDir(lockPath()).removeRecursively();
        QFile::remove(lockPath());
        // Reset here because runtimeFolder and fallbackFolder change or unset it, and each later
        // test expects m_dir as the runtime folder.
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    }

    void heldOnceOnly()
    {
        // first stays alive to the end of the function, so it still holds the lock when second
        // asks; second must get AlreadyRunning, not Failed.
        const auto first = platform::createSingleInstance();
        QCOMPARE(first->acquire(QStringLiteral("vek_client")), Result::Acquired);
        const auto second = platform::createSingleInstance();
        QCOMPARE(second->acquire(QStringLiteral("vek_client")), Result::AlreadyRunning);
    }

    void unusablePath_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        // The reasons come from strerror, so the expected text matches whatever language the
        // system's error messages are in.
        QTest::newRow("a folder") << "folder" << QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::newRow("a symbolic link") << "link" << QString::fromLocal8Bit(std::strerror(ELOOP));
    }
    void unusablePath()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        // The lock path is made a folder or a symbolic link to a path that does not exist, before
        // any guard exists.
        if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(lockPath()));
        else
            QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/elsewhere"), lockPath()));
        const auto guard = platform::createSingleInstance();
        QCOMPARE(guard->acquire(QStringLiteral("vek_client")), Result::Failed);
        QCOMPARE(guard->errorString(), QStringLiteral("无法建立单实例锁 %1：%2").arg(lockPath(), reason));
        // The link's target must still be missing afterwards: the guard refused the link instead
        // of creating a file through it.
        QVERIFY(!QFile::exists(m_dir.path() + QStringLiteral("/elsewhere")));
    }

    // The lock lives only in a folder of this user that no one else can write: a folder anyone can make
    // first under a known name would let another user hold it and keep the client from starting.
    void runtimeFolder_data()
    {
        QTest::addColumn<QString>("folder"); // what XDG_RUNTIME_DIR names, below the test's folder
        QTest::addColumn<QString>("make");   // how that folder is made beforehand
        QTest::addColumn<QString>("reason"); // empty: the lock is taken there
        // Only the last folder is missing here, and the guard is expected to create it; in the
        // next row its parent is missing too, so creation fails with ENOENT instead of building
        // the path.
        QTest::newRow("missing: made for the user") << "gone" << "" << "";
        QTest::newRow("missing, and the folder above it") << "absent/deeper" << ""
                                                          << "无法创建运行时文件夹 %1：" + QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("others may write") << "shared" << "dir 0777" << "运行时文件夹 %1 其他用户也可写入";
        // Write access for the group counts the same as write access for everyone: either one
        // fails with the same reason.
        QTest::newRow("the group may write") << "team" << "dir 0770" << "运行时文件夹 %1 其他用户也可写入";
        QTest::newRow("a file") << "file" << "file" << "运行时文件夹 %1 不是文件夹";
        QTest::newRow("the user's own") << "mine" << "dir 0700" << "";
    }
    void runtimeFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, make);
        QFETCH(QString, reason);
        const QString dir = m_dir.path() + QLatin1Char('/') + folder;
        if (make.startsWith(QLatin1String("dir"))) {
            QVERIFY(QDir().mkpath(dir));
            // mid(4) drops "dir " and parses the rest in base 8, e.g. "dir 0770" gives 0770.
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), make.mid(4).toUInt(nullptr, 8)) == 0);
        } else if (make == QLatin1String("file")) {
            QFile f(dir);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        qputenv("XDG_RUNTIME_DIR", dir.toUtf8());
        // Whether the file exists is recorded before acquire, so a file left by other programs
        // does not fail the test; only its appearing or disappearing does.
        const QString fixedName = QStringLiteral("/tmp/vek_client-%1.lock").arg(::getuid());
        const bool fixedBefore = QFileInfo::exists(fixedName);
        const auto guard = platform::createSingleInstance();
        const Result r = guard->acquire(QStringLiteral("vek_client"));
        if (reason.isEmpty()) {
            QCOMPARE(r, Result::Acquired);
            QVERIFY(QFileInfo::exists(dir + QStringLiteral("/vek_client.lock")));
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(dir).constData(), &st) == 0);
            // The mask keeps the permission bits and the setuid, setgid and sticky bits, so the
            // folder must end at exactly 0700, including "gone", which the guard created itself.
            QCOMPARE(st.st_mode & 07777, mode_t(0700));
        } else {
            QCOMPARE(r, Result::Failed);
            // The outer text names the lock path; the row's reason follows with %1 filled in by
            // the folder, e.g. for "a file": "…/file/vek_client.lock：运行时文件夹 …/file 不是文件夹".
            QCOMPARE(guard->errorString(),
                     QStringLiteral("无法建立单实例锁 %1/vek_client.lock：").arg(dir) + reason.arg(dir));
        }
        QCOMPARE(QFileInfo::exists(fixedName), fixedBefore); // never the old fixed name in /tmp
    }

    // Without XDG_RUNTIME_DIR the lock goes to <temporary folder>/runtime-<user>, made for the user
    // alone, and only when it is theirs alone.
    void fallbackFolder_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("reason");
        QTest::newRow("made here") << "" << "";
        QTest::newRow("left by an earlier run") << "dir 0700" << "";
        QTest::newRow("made by someone for all") << "dir 0777" << "运行时文件夹 %1 其他用户也可写入";
        QTest::newRow("a link to elsewhere") << "link" << "运行时文件夹 %1 不是文件夹";
    }
    void fallbackFolder()
    {
        QFETCH(QString, make);
        QFETCH(QString, reason);
        // A fresh temporary folder for each row, so the runtime-<user> folder made or refused in
        // one row does not carry into the next.
        QTemporaryDir tmpDir(m_dir.path() + QStringLiteral("/tmp-XXXXXX"));
        const QString tmp = tmpDir.path();
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", tmp.toUtf8());
        const QString user = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
        // The fallback folder the guard is expected to use: TMPDIR, then "/runtime-" and the
        // user's login name.
        const QString folder = tmp + QStringLiteral("/runtime-") + user;
        if (make.startsWith(QLatin1String("dir"))) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), make.mid(4).toUInt(nullptr, 8)) == 0);
        } else if (make == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(tmp + QStringLiteral("/elsewhere")));
            QVERIFY(::symlink(QFile::encodeName(tmp + QStringLiteral("/elsewhere")).constData(), QFile::encodeName(folder).constData()) == 0);
        }
        const auto guard = platform::createSingleInstance();
        const Result r = guard->acquire(QStringLiteral("vek_client"));
        // TMPDIR is cleared right after acquire so that it does not leak into later tests; the
        // next init sets XDG_RUNTIME_DIR again.
        qunsetenv("TMPDIR");
        if (reason.isEmpty()) {
            QCOMPARE(r, Result::Acquired);
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/vek_client.lock")));
            struct stat st {};
            // lstat instead of stat, so a link at the folder's path would show its own mode and
            // not its target's.
            QVERIFY(::lstat(QFile::encodeName(folder).constData(), &st) == 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0700));
        } else {
            QCOMPARE(r, Result::Failed);
            QCOMPARE(guard->errorString(), QStringLiteral("无法建立单实例锁 %1/vek_client.lock：").arg(folder) + reason.arg(folder));
            // In the link row, nothing may have been created in the link's target.
            QVERIFY(!QFileInfo::exists(tmp + QStringLiteral("/elsewhere/vek_client.lock")));
        }
    }

    // The client says why and ends, instead of running unguarded beside another copy or taking another
    // user's lock for its own.
    void clientStopsWithTheReason_data()
    {
        QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR below the world's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("the lock is a folder") << "" << QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::newRow("the runtime folder cannot be made") << "/gone/deeper"
                                                           << "无法创建运行时文件夹 %1：" + QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    void clientStopsWithTheReason()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, reason);
        TestWorld w(true);
        // An empty runtime makes the world's folder itself the runtime folder, and the lock path
        // inside it is then turned into a folder.
        const QString folder = w.dir() + runtime;
        if (runtime.isEmpty())
            QVERIFY(QDir().mkpath(w.dir() + QStringLiteral("/vek_client.lock")));
        const quint16 port = freeUdpPort();
        const QString log = w.dir() + QStringLiteral("/boxes.log");
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The client gets its own settings file with a free UDP port, and a message log in which
        // it records the boxes it shows.
        env.insert(QStringLiteral("VEKORA_CONFIG"), w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(port)));
        env.insert(QStringLiteral("VEKORA_MESSAGE_LOG"), log);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        client.setProcessEnvironment(env);
        client.setWorkingDirectory(w.dir());
        client.start(QStringLiteral(VEK_TEST_BIN_DIR "/P_vekclient"), {}); // the build whose boxes are logged
        // The client must end by itself within 15 seconds, normally and with exit code 1, instead
        // of starting unguarded.
        QVERIFY(client.waitForFinished(15000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 1);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One line of the log for each box shown, with its fields separated by tabs; exactly one
        // box is expected, holding the same message the guard reports.
        const QStringList boxes = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(boxes, QStringList{QStringLiteral("Vekora客户端\t16\t无法建立单实例锁 %1/vek_client.lock：%2")
                                        .arg(folder, reason.arg(folder))});
    }
};

// The test itself needs no GUI; the client it starts runs on the offscreen platform set in its
// environment.
QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
