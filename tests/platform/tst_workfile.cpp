// The client's files in its working folder (log.txt of the start, tmp and tmp2 of the send page's
// tree): nothing is written through a link, into a FIFO or a folder, or into a working folder that
// another user owns or may write; standard error says which file, which folder and why, and the
// client goes on. A folder of the user's own gets its files as before.

#include "core/U_datamodule.h"
#include "required.h"
#include "core/login.h"
#include "notices/U_fstz.h"
#include "testgui.h"
#include "testworld.h"
#include "vekapplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vek;

namespace {

// Standard error of this process, into a file, while it lives.
struct StandardErrorCapture {
    QTemporaryDir dir;
    int saved = -1;
    StandardErrorCapture()
    {
        std::fflush(stderr);
        saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(dir.filePath(QStringLiteral("stderr"))).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorCapture() { restore(); }
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }
    QString text()
    {
        restore();
        QFile f(dir.filePath(QStringLiteral("stderr")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What stands at `name` (not following a link): "link", "fifo", "folder", "file" or "none".
QString kind(const QString& name)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    return QStringLiteral("file");
}

} // namespace

class TstWorkFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writers_data()
    {
        QTest::addColumn<QString>("name");   // the file the writer is expected to refuse or write
        QTest::addColumn<QString>("setup");  // what stands there, or what the working folder is
        QTest::addColumn<QString>("reason"); // the end of the line on standard error; "" written
        const QString link = QStringLiteral("中的 %1 是符号链接");
        for (const QString& name : {QStringLiteral("log.txt"), QStringLiteral("tmp"), QStringLiteral("tmp2")}) {
            const QByteArray n = name.toUtf8();
            QTest::newRow(n + ": a link to another user's file") << name << "link" << link.arg(name);
            QTest::newRow(n + ": a link to a file not yet there") << name << "dangling" << link.arg(name);
            QTest::newRow(n + ": a FIFO") << name << "fifo" << QStringLiteral("中的 %1 不是普通文件").arg(name);
            QTest::newRow(n + ": a folder of the name") << name << "folder" << QStringLiteral("中的 %1 不是普通文件").arg(name);
            QTest::newRow(n + ": working folder 0777") << name << "0777" << "其他用户可写入";
            QTest::newRow(n + ": working folder 0775") << name << "0775" << "其他用户可写入";
            QTest::newRow(n + ": working folder 0702") << name << "0702" << "其他用户可写入";
            QTest::newRow(n + ": working folder of another user") << name << "foreign" << "属于其他用户";
            QTest::newRow(n + ": the user's own folder") << name << "own" << "";
            QTest::newRow(n + ": the user's own folder, an old file") << name << "old" << "";
        }
    }
    void writers()
    {
        QFETCH(QString, name);
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        if (setup == QLatin1String("foreign") && ::geteuid() != 0)
            VEK_SKIP_UNLESS_COMPLETE("a folder of another user needs root to be made");
        TestWorld w;
        w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('20','厂部',null,'')"));
        const QString cwd = QDir::currentPath();
        QTemporaryDir victimDir;
        const QString victim = victimDir.filePath(QStringLiteral("victim"));
        const QByteArray victimBytes = "another user's data\n";
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(victimBytes);
        }
        const QString missing = victimDir.filePath(QStringLiteral("not-yet-there"));
        if (setup == QLatin1String("link"))
            QVERIFY(QFile::link(victim, name));
        else if (setup == QLatin1String("dangling"))
            QVERIFY(QFile::link(missing, name));
        else if (setup == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        else if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(name));
        else if (setup == QLatin1String("old"))
            QVERIFY(QFile(name).open(QIODevice::WriteOnly) && QFile::resize(name, 100000));
        else if (setup.startsWith(QLatin1Char('0')))
            QCOMPARE(::chmod(".", mode_t(setup.toUInt(nullptr, 8))), 0);
        else if (setup == QLatin1String("foreign"))
            QCOMPARE(::chown(".", 65534, 65534), 0);
        const QString before = kind(name);

        StandardErrorCapture err;
        {
            TDataModule1 dm(w.settings(), w.workstation());
            if (name == QLatin1String("log.txt")) {
                Login login(dm);
                QVERIFY(login.start().openError.isEmpty()); // the start goes on
            } else {
                MessageRecorder boxes;
                Tfstz page(dm);
                page.show();
                QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 60000);
                QCOMPARE(childOf<QTreeWidget>(&page, "TreeView1")->topLevelItemCount(), 1); // the tree is there
            }
        }
        const QString log = err.text();
        ::chmod(".", 0700);
        ::chown(".", ::geteuid(), ::getegid());

        const QString line = QStringLiteral("未写入 %1：工作文件夹 %2 %3").arg(name, cwd, reason);
        if (reason.isEmpty()) {
            QCOMPARE(kind(name), QStringLiteral("file"));
            QVERIFY(QFileInfo(name).size() > 0);
            QVERIFY2(QFileInfo(name).size() < 100000, "the old content was not replaced");
            QVERIFY2(!log.contains(QStringLiteral("未写入")), qPrintable(log));
        } else {
            QVERIFY2(log.contains(line), qPrintable(log));
            QCOMPARE(log.count(QStringLiteral("未写入 %1：").arg(name)), 1);
            QCOMPARE(kind(name), before); // a link stays a link, a FIFO a FIFO, nothing stays nothing
        }
        QCOMPARE(readAll(victim), victimBytes);
        QVERIFY(!QFile::exists(missing));
    }
};

int main(int argc, char** argv)
{
    VekApplication app(argc, argv);
    TstWorkFile t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_workfile.moc"
