// The updater's work on both builds: which stored programs it takes for this platform (ELF of this
// machine on Linux, a PE image of this machine on Windows), and the wait panel that shows and plays
// while the stored program is fetched and written, the window's other actions held meanwhile.

#include "U_form1.h"
#include "avi.h"
#include "boxes.h"
#include "programcheck.h"
#include "registry.h"
#include "testworld.h"
#include "ui_U_form1.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vekupd;

namespace {

#ifdef Q_OS_WIN
const QString kClient = QStringLiteral("P_vekclient.exe");
#else
const QString kClient = QStringLiteral("P_vekclient");
#endif

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

#ifndef Q_OS_WIN
quint64 get(const QByteArray& b, qsizetype at, int size)
{
    quint64 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | uchar(b[at + i]);
    return v;
}

// `program` (a 64-bit ELF of this machine) with the bytes of its PT_INTERP segment replaced by `path`,
// NUL-padded to the segment's size (a longer path is cut to it, without its NUL).
QByteArray withInterpreter(QByteArray program, const QByteArray& path)
{
    const quint64 phoff = get(program, 0x20, 8), phentsize = get(program, 0x36, 2), phnum = get(program, 0x38, 2);
    for (quint64 i = 0; i < phnum; ++i) {
        const qsizetype ph = qsizetype(phoff + i * phentsize);
        if (get(program, ph, 4) != 3)
            continue;
        const qsizetype offset = qsizetype(get(program, ph + 8, 8)), size = qsizetype(get(program, ph + 0x20, 8));
        QByteArray bytes = path.left(size);
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        program.replace(offset, size, bytes);
        return program;
    }
    return {};
}
#endif

// The address of the test world's main catalog where the updater reads it: the live registry on
// Windows (the value is set back afterwards), the world's registry file elsewhere.
struct UpdaterAddress {
    QString before;
    explicit UpdaterAddress(const TestWorld& w)
    {
        const QString ip = QStringLiteral("sqlite:") + w.dbFile(QStringLiteral("vek"));
#ifdef Q_OS_WIN
        QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\VEK"), QSettings::NativeFormat);
        before = key.value(QStringLiteral("ip")).toString();
        key.setValue(QStringLiteral("ip"), ip);
#else
        writeBytes(w.dir() + QStringLiteral("/HKLM.reg"),
                  "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\software\\VEK]\n\"ip\"=\"" + ip.toUtf8() + "\"\n");
#endif
    }
    ~UpdaterAddress()
    {
#ifdef Q_OS_WIN
        QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\VEK"), QSettings::NativeFormat);
        key.setValue(QStringLiteral("ip"), before);
#endif
    }
};

// Holds the main catalog locked (an exclusive transaction from another connection) until released:
// the updater's read of the stored program waits meanwhile. Readers wait for a writer only with a
// rollback journal: the world's catalog is switched to one before anyone else opens it.
struct CatalogLock {
    QString name = QStringLiteral("catalog-lock");
    static bool useRollbackJournal(const QString& file)
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
            db.setDatabaseName(file);
            QSqlQuery q(db);
            ok = db.open() && q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next() &&
                 q.value(0).toString() == QLatin1String("delete");
        }
        QSqlDatabase::removeDatabase(QStringLiteral("journal"));
        return ok;
    }
    explicit CatalogLock(const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("begin exclusive")))
            qWarning("the catalog could not be locked: %s", qPrintable(db.lastError().text()));
    }
    // Ends the transaction; `last` runs in it first.
    void release(const QString& last = {})
    {
        if (!QSqlDatabase::contains(name))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(name);
            if (!last.isEmpty() && !QSqlQuery(db).exec(last))
                qWarning("%s failed", qPrintable(last));
            QSqlQuery(db).exec(last.isEmpty() ? QStringLiteral("rollback") : QStringLiteral("commit"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    ~CatalogLock() { release(); }
};

} // namespace

class TstUpgradeWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Crafted programs of both platforms' formats, and the refusals each build gives.
    void storedProgram_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("onLinux");   // "" taken, else what the refusal says
        QTest::addColumn<QString>("onWindows");
        const QString notAProgram = QStringLiteral("数据库中存储的不是可执行程序");
        const QString incomplete = QStringLiteral("存储的程序不完整");
        QTest::newRow("ELF x86-64") << craftedElf(62) << "" << notAProgram + "：是 Linux 程序";
        QTest::newRow("ELF ARM64") << craftedElf(183) << notAProgram + "：是 ARM64 的程序，本机是 x86-64" << notAProgram;
        QTest::newRow("ELF x86, 32-bit") << craftedElf(3, false) << notAProgram + "：是 32 位程序，本机需要 64 位程序" << notAProgram;
        QByteArray bigEndian = craftedElf(62);
        bigEndian[5] = 2;
        QTest::newRow("ELF big-endian") << bigEndian << notAProgram + "：字节序与本机不同" << notAProgram;
        QByteArray relocatable = craftedElf(62);
        relocatable[16] = 1; // ET_REL: an object file
        QTest::newRow("ELF object file") << relocatable << notAProgram + "：不是可执行文件" << notAProgram;
        QByteArray segmentOutside = craftedElf(62);
        put32(segmentOutside, 64 + 0x20, 0x100000); // p_filesz past the end
        QTest::newRow("ELF segment outside") << segmentOutside << incomplete << notAProgram;
        QTest::newRow("ELF cut short") << craftedElf(62).left(100) << incomplete << notAProgram;
        QTest::newRow("PE x86-64") << craftedPe(0x8664) << notAProgram + "：是 Windows 程序" << "";
        QTest::newRow("PE x86, 32-bit") << craftedPe(0x14c, false) << notAProgram + "：是 Windows 程序"
                                        << notAProgram + "：是 x86 的程序，本机是 x86-64";
        QTest::newRow("PE ARM64") << craftedPe(0xaa64) << notAProgram << notAProgram + "：是 ARM64 的程序，本机是 x86-64";
        QByteArray dll = craftedPe(0x8664);
        dll[kCraftedPeHeader + 23] = char(0x20); // IMAGE_FILE_DLL
        QTest::newRow("PE library") << dll << notAProgram << notAProgram + "：不是可执行映像";
        QByteArray sectionOutside = craftedPe(0x8664);
        put32(sectionOutside, kCraftedPeSectionRawSize, 0x100000);
        QTest::newRow("PE section outside") << sectionOutside << notAProgram << incomplete;
        QByteArray headerOutside = craftedPe(0x8664);
        put32(headerOutside, 0x3C, 0x7FFFFFF0);
        QTest::newRow("PE header outside") << headerOutside << notAProgram << notAProgram + "：缺少 PE 文件头";
        QByteArray random = "MZ";
        QRandomGenerator gen(20261211);
        for (int i = 0; i < 100000; ++i)
            random += char(gen.bounded(256));
        QTest::newRow("MZ and 100,000 random bytes") << random << notAProgram << notAProgram;
        QTest::newRow("a script") << QByteArray("#!/bin/sh\necho new\n") << notAProgram + "：是脚本" << notAProgram;
        QTest::newRow("text") << QByteArray("hello") << notAProgram << notAProgram;
        QTest::newRow("empty") << QByteArray() << "数据库中存储的程序为空" << "数据库中存储的程序为空";
        // A real program of this build: this suite's own file.
        const QByteArray self = fileBytes(QCoreApplication::applicationFilePath());
        QTest::newRow("this program") << self << "" << "";
        // Without an interpreter an ELF file must be a static program with an entry point.
        QByteArray sharedObject = craftedElf(62);
        sharedObject[16] = 3; // ET_DYN, not flagged as a position-independent executable
        QTest::newRow("ELF shared object, no interpreter") << sharedObject << notAProgram + "：是共享库，不是程序" << notAProgram;
        QByteArray noEntry = craftedElf(62);
        put32(noEntry, 0x18, 0);
        QTest::newRow("ELF static, no entry point") << noEntry << notAProgram + "：没有入口地址" << notAProgram;
#ifndef Q_OS_WIN
        // The machine's own files: a shared library, a program of the system, and this suite's file
        // naming another program interpreter (one this machine does not have), or a path without its end.
        const QString libz = machineLibrary("libz.so.1");
        QTest::newRow("the machine's libz.so.1") << (libz.isEmpty() ? QByteArray("<no libz.so.1 on this machine>") : fileBytes(libz))
                                                 << notAProgram + "：是共享库，不是程序" << notAProgram;
        QTest::newRow("/bin/true") << fileBytes(QStringLiteral("/bin/true")) << "" << "";
        QTest::newRow("another program interpreter") << withInterpreter(self, "/lib/ld-musl-x86_64.so.1")
                                                     << notAProgram + "：需要程序解释器 /lib/ld-musl-x86_64.so.1，本机的是 /" << notAProgram;
        QTest::newRow("interpreter path without its end") << withInterpreter(self, QByteArray(4096, 'a'))
                                                          << notAProgram + "：程序解释器的路径无效" << notAProgram;
        QTest::newRow("interpreter path empty") << withInterpreter(self, QByteArray())
                                                << notAProgram + "：程序解释器的路径无效" << notAProgram;
#ifdef VEK_STATIC_PROGRAM
        QTest::newRow("a static program") << fileBytes(QStringLiteral(VEK_STATIC_PROGRAM)) << "" << "";
#else
        QTest::newRow("a static program") << QByteArray("<the toolchain links no static program>") << "" << "";
#endif
#ifdef VEK_STATIC_PIE_PROGRAM
        QTest::newRow("a static position-independent program") << fileBytes(QStringLiteral(VEK_STATIC_PIE_PROGRAM)) << "" << "";
#else
        QTest::newRow("a static position-independent program")
            << QByteArray("<the toolchain links no static position-independent program>") << "" << "";
#endif
#endif
    }
    void storedProgram()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, onLinux);
        QFETCH(QString, onWindows);
#ifdef Q_OS_WIN
        const QString expected = onWindows;
#else
        const QString expected = onLinux;
#endif
        if (bytes.startsWith("<the toolchain"))
            QSKIP(bytes.constData());
        QString error;
        const bool taken = looksLikeProgram(bytes, &error);
        if (expected.isEmpty()) {
            QVERIFY2(taken, qPrintable(error));
        } else {
            QVERIFY(!taken);
            QVERIFY2(error.startsWith(expected), qPrintable(error));
        }
    }

    // The server address from the registry goes into the connection template only when it is a host
    // name or a dotted IPv4 address: anything else could add keys of its own (another driver, another
    // database) and gives no connection string at all.
    void connectionString_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("expected"); // "<none>": no connection string
        const QString none = QStringLiteral("<none>");
        QTest::newRow("dotted address") << "10.0.0.5" << "DRIVER={FreeTDS};SERVER=10.0.0.5;UID=sa";
        QTest::newRow("host name") << "db01.plant.local" << "DRIVER={FreeTDS};SERVER=db01.plant.local;UID=sa";
        QTest::newRow("another driver and database") << "x;DRIVER={SQLite3};Database=/tmp/e.db" << none;
        QTest::newRow("another user") << "10.0.0.5;UID=sa" << none;
        QTest::newRow("blank inside") << "a b" << none;
        QTest::newRow("blank after") << "10.0.0.5 " << none;
        QTest::newRow("braces") << "{x}" << none;
        QTest::newRow("equals sign") << "a=b" << none;
        QTest::newRow("quote") << "db01'" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("the placeholder itself") << "{ip}" << none;
        QTest::newRow("short form") << "127.1" << none;
        QTest::newRow("IPv6") << "::1" << none;
    }
    void connectionString()
    {
        QFETCH(QString, ip);
        QFETCH(QString, expected);
        const auto built = odbcConnectionString(QStringLiteral("DRIVER={FreeTDS};SERVER={ip};UID=sa"), ip);
        QCOMPARE(built.value_or(QStringLiteral("<none>")), expected);
    }

    // The stored program is fetched and written away from the window's thread: the wait panel shows
    // and its animation plays all along; meanwhile a second "升级", "取消", Esc and the close button do
    // nothing, and the upgrade ends with what the database holds once it can be read.
    void waitPanelPlaysDuringTheWork()
    {
        // Read before the world moves the working folder (on Windows to another drive).
        const QByteArray avi = fileBytes(QStringLiteral(VEK_FIND_AVI));
        TestWorld w;
        UpdaterAddress address(w);
        // A program of this platform; it is taken away while the updater waits for the catalog, so that
        // the upgrade ends with the message for a missing program and nothing is started.
        const QByteArray program = fileBytes(QCoreApplication::applicationFilePath());
        w.storeSoftware(QStringLiteral("新版本"), QString(), program);
        QVERIFY(CatalogLock::useRollbackJournal(w.dbFile(QStringLiteral("vek"))));
        QTemporaryDir folder;
        writeBytes(folder.filePath(QStringLiteral("FIND.AVI")), avi);
        writeBytes(folder.filePath(kClient), "old client");
        QStringList boxes;
        setMessageBoxHandler([&](const QString& text, const QString&, int) {
            boxes << text;
            return int(IdOk);
        });
        {
            TForm1 f(folder.path());
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            QVERIFY(f.connected());
            QVERIFY(f.ui->Animate1->frameCount() > 1);

            CatalogLock lock(w.dbFile(QStringLiteral("vek")));
            QElapsedTimer clock;
            clock.start();
            f.ui->sjButton->click();
            const qint64 clickTook = clock.elapsed();
            QVERIFY2(clickTook < 500, qPrintable(QStringLiteral("the click held the window for %1 ms").arg(clickTook)));
            QVERIFY(f.upgrading());
            QVERIFY(f.ui->waitPanel->isVisible());
            QVERIFY(f.ui->Animate1->isPlaying());
            QSet<int> framesShown;
            while (clock.elapsed() < 1500) {
                QTest::qWait(20);
                framesShown.insert(f.ui->Animate1->currentFrame());
            }
            QVERIFY2(framesShown.size() >= 3, qPrintable(QStringLiteral("%1 frames shown").arg(framesShown.size())));
            QVERIFY(!f.ui->sjButton->isEnabled());
            QVERIFY(!f.ui->Button2->isEnabled());
            QVERIFY(!f.ui->ljButton->isEnabled());
            f.ui->sjButton->click();
            f.reject();
            QTest::keyClick(&f, Qt::Key_Escape);
            f.close();
            QVERIFY(f.isVisible());
            QCOMPARE(boxes, QStringList{QStringLiteral("升级前请确认关闭客户端应用程序，确定升级吗！")});
            QCOMPARE(fileBytes(folder.filePath(kClient)), QByteArray("old client"));

            lock.release(QStringLiteral("delete from tbl_soft"));
            QVERIFY(QTest::qWaitFor([&] { return !f.upgrading(); }, 20000));
            QCOMPARE(boxes, (QStringList{QStringLiteral("升级前请确认关闭客户端应用程序，确定升级吗！"),
                                         QStringLiteral("软件下载异常,请与维护人员联系!")}));
            QCOMPARE(fileBytes(folder.filePath(kClient)), QByteArray("old client"));
            QVERIFY(!f.isVisible());
            QVERIFY(!f.ui->waitPanel->isVisible());
            QVERIFY(!f.ui->Animate1->isPlaying());
        }
        setMessageBoxHandler({});
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstUpgradeWork t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_upgradework.moc"
