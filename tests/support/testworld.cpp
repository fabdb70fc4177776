/*
 * Gives each test a world of its own: databases in a temporary folder, which also serves as the
 * working folder and the runtime folder, and which the registry variable points into. Fixture SQL
 * runs through vekdb::runScript or through a short-lived, uniquely named QSqlDatabase connection.
 * The guard types around the world swap a clock, a trace or a blocking job into the code under
 * test and undo it in their destructors. The free helpers build or patch executable images, probe
 * UDP ports and read /proc.
 */
#include "testworld.h"

#include "core/db/connection.h"
#include "core/db/sqlitecompat.h"
#include "core/db/vekerror.h"
#include "core/db/worker.h"
#include "plantdb.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTest>
#include <QUdpSocket>
#include <QUuid>
#include <QProcess>

#include <cmath>
#include <numbers>

#ifndef Q_OS_WIN
#include <condition_variable>
#include <csignal>
#include <mutex>
#endif

TestWorld::TestWorld(bool demo)
{
    m_oldCwd = QDir::currentPath();
    // One database file per role, with the demo plant when asked for. Any error message ends the
    // process.
    const QString err = vekdb::createDatabases(m_dir.path(), demo);
    if (!err.isEmpty())
        qFatal("cannot create the test databases: %s", qPrintable(err));
    QDir().mkpath(m_dir.path() + QStringLiteral("/cwd"));
    // The user's own folder, as the client's working folder must be to have its files written there.
    QFile::setPermissions(m_dir.path() + QStringLiteral("/cwd"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir::setCurrent(m_dir.path() + QStringLiteral("/cwd"));
    qputenv("VEKORA_REGISTRY", (m_dir.path() + QStringLiteral("/HKLM.reg")).toUtf8());
    // The runtime folder: the show socket a main window listens on is the world's, never the one of a
    // suite running beside this one (the machine's default folder is shared by every process of the user).
    m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
}

TestWorld::~TestWorld()
{
    if (m_hadRuntime)
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    QDir::setCurrent(m_oldCwd);
}

QString TestWorld::dbFile(const QString& role) const
{
    return m_dir.path() + QLatin1Char('/') + role + QStringLiteral(".sqlite");
}

vek::Settings TestWorld::settings() const
{
    // Defaults, with each role's database replaced by "sqlite:<dir>/<role>.sqlite".
    vek::Settings s = vek::Settings::defaults();
    for (const QString& role : vekdb::roles())
        s.setDatabase(role, QStringLiteral("sqlite:") + dbFile(role));
    return s;
}

QString TestWorld::writeIni(const QString& extra) const
{
    // extra is appended verbatim after the database lines, so any of its keys that lack a section
    // header of their own fall into [databases].
    const QString path = m_dir.path() + QStringLiteral("/vekora.ini");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QString text = QStringLiteral("[databases]\n");
    for (const QString& role : vekdb::roles())
        text += QStringLiteral("%1=sqlite:%2\n").arg(role, dbFile(role));
    text += extra;
    f.write(text.toUtf8());
    return path;
}

namespace {
template <typename F>
void withDb(const QString& file, F f)
{
    // The UUID keeps each call's connection name apart from every other registered connection.
    const QString name = QStringLiteral("testworld-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(file));
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

void TestWorld::sql(const QString& role, const QString& script) const
{
    // Takes several statements separated by ';'. statement() sends its text through a single
    // QSqlQuery::exec instead.
    const QString err = vekdb::runScript(dbFile(role), script);
    if (!err.isEmpty())
        qFatal("fixture statement failed: %s", qPrintable(err));
}

void TestWorld::statement(const QString& role, const QString& text) const
{
    withDb(dbFile(role), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(text))
            qFatal("fixture statement failed: %s: %s", qPrintable(text), qPrintable(q.lastError().text()));
    });
}

QList<QStringList> TestWorld::rows(const QString& role, const QString& select) const
{
    QList<QStringList> out;
    withDb(dbFile(role), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(select))
            qFatal("fixture query failed: %s: %s", qPrintable(select), qPrintable(q.lastError().text()));
        while (q.next()) {
            QStringList row;
            // Every column comes back as text, with NULL as "<null>", so NULL and an empty string
            // stay distinct in comparisons.
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << row;
        }
    });
    return out;
}

QStringList TestWorld::lines(const QString& role, const QString& select) const
{
    QStringList out;
    for (const QStringList& row : rows(role, select))
        out << row.join(QLatin1Char('|'));
    return out;
}

void TestWorld::storeSoftware(const QString& yhts, const QString& diff, const QByteArray& program) const
{
    withDb(dbFile(QStringLiteral("vek")), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // The program is bound rather than written into the SQL text, so its arbitrary bytes go in
        // unchanged.
        q.prepare(QStringLiteral("insert into tbl_soft (yhts, diff, soft) values (?, ?, ?)"));
        q.addBindValue(yhts);
        q.addBindValue(diff);
        q.addBindValue(program);
        if (!q.exec())
            qFatal("cannot store the program: %s", qPrintable(q.lastError().text()));
    });
}

QString errorOf(const std::function<void()>& action)
{
    // Only VekError is caught; any other exception reaches the caller. A call that throws nothing
    // returns the marker text.
    try {
        action();
    } catch (const vek::VekError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The line looks like "VmRSS:   12345 kB". After the six-character label, trimming and taking
    // the first word leaves 12345. With no such line, or no /proc, the result is 0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

namespace {

quint64 little(const QByteArray& b, qsizetype at, int size)
{
    // The last byte goes in first and ends up highest, so bytes 34 12 read with size 2 give
    // 0x1234.
    quint64 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | uchar(b[at + i]);
    return v;
}

// The file offset of the section `name` of a 64-bit little-endian ELF file, -1 when there is none.
qsizetype elfSectionOffset(const QByteArray& b, const QByteArray& name)
{
    // Accepts only the ELF magic with class byte 2 (64-bit) and data byte 1 (little-endian). 64
    // bytes is the size of the ELF64 header.
    if (b.size() < 64 || !b.startsWith("\x7f" "ELF") || b[4] != 2 || b[5] != 1)
        return -1;
    const quint64 shoff = little(b, 0x28, 8), shentsize = little(b, 0x3A, 2), shnum = little(b, 0x3C, 2),
                  shstrndx = little(b, 0x3E, 2);
    // Rejects a section table that does not fit in the file before reading any entry. The
    // subtraction cannot wrap because shoff was already checked against the size.
    if (shentsize != 64 || shstrndx >= shnum || shoff > quint64(b.size()) || shnum * 64 > quint64(b.size()) - shoff)
        return -1;
    // sh_offset, at 0x18 in each 64-byte entry, of the section-name table.
    const quint64 strings = little(b, qsizetype(shoff + shstrndx * 64 + 0x18), 8);
    for (quint64 i = 0; i < shnum; ++i) {
        const qsizetype sh = qsizetype(shoff + i * 64);
        const quint64 at = strings + little(b, sh, 4);
        // The name must be followed by its NUL, so ".vek.version2" does not match ".vek.version".
        // At most 256 bytes are compared.
        if (at < quint64(b.size()) && QByteArray(b.constData() + at, qsizetype(qMin<quint64>(quint64(b.size()) - at, 256))).startsWith(name + '\0'))
            return qsizetype(little(b, sh + 0x18, 8));
    }
    return -1;
}

} // namespace

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", so comparing it fails with readable text
    // instead of matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure QVERIFY2 and QCOMPARE return from this function only. The calling test goes on
    // unless it checks QTest::currentTestFailed().
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray newerClient(const QString& program)
{
    QFile f(program.isEmpty() ? QStringLiteral(VEK_BIN_DIR "/P_vekclient") : program);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("the built client cannot be read");
    QByteArray client = f.readAll();
    const QByteArray stamp = QByteArray::fromHex("0100020007000200"); // 2.1.2.7 in the version section
    const QByteArray newer = QByteArray::fromHex("0100020008000200");
    // The stamp is the one the build put into the version section, found through the file's section
    // headers as the version check finds it; the same eight bytes elsewhere in the file (in the
    // debugging information, say) are not the version and stay as they are.
    const qsizetype section = elfSectionOffset(client, ".vek.version");
    if (section < 0 || section > client.size() - stamp.size())
        qFatal("the built client %s has no version section", qPrintable(f.fileName()));
    if (client.mid(section, stamp.size()) != stamp)
        qFatal("the version section of %s holds %s, not 2.1.2.7", qPrintable(f.fileName()),
               client.mid(section, stamp.size()).toHex(' ').constData());
    return client.replace(section, stamp.size(), newer);
}

QString TestWorld::value(const QString& role, const QString& select) const
{
    const QList<QStringList> r = rows(role, select);
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}


// State shared by the gate and the job it parks on the worker. The shared_ptr keeps it alive while
// the job waits, even after the gate object is gone.
struct WorkerGate::Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};

WorkerGate::WorkerGate(vek::db::Worker& worker) : m_gate(std::make_shared<Gate>())
{
    // Queues a job whose body waits until release() opens the gate. Its outcome handler does
    // nothing.
    worker.run<bool>(
        nullptr,
        [gate = m_gate] {
            std::unique_lock lock(gate->mutex);
            // The predicate covers spurious wakeups, and also a release() that ran before the wait
            // began.
            gate->changed.wait(lock, [&] { return gate->open; });
            return true;
        },
        [](const vek::db::Outcome<bool>&) {});
}

void WorkerGate::release()
{
    {
        // open is set under the mutex so the waiter cannot miss it between its check and its
        // sleep. The notify can then happen outside the lock.
        std::lock_guard lock(m_gate->mutex);
        m_gate->open = true;
    }
    m_gate->changed.notify_all();
}

StatementTrace::StatementTrace(vek::Workstation& workstation) : m_workstation(&workstation)
{
    // Each statement is appended as (connection, text). The destructor clears the hook because the
    // hook captures this.
    workstation.setTraceHook([this](const QString& c, const QString& t) { statements.append({c, t}); });
}

StatementTrace::StatementTrace(vek::db::Connection& connection) : m_connection(&connection)
{
    connection.setTrace([this](const QString& c, const QString& t) { statements.append({c, t}); });
}

StatementTrace::~StatementTrace()
{
    if (m_workstation)
        m_workstation->setTraceHook({});
    if (m_connection)
        m_connection->setTrace({});
}

// An empty name selects every connection's statements, in the order they were appended.
QStringList StatementTrace::texts(const QString& connection) const
{
    QStringList t;
    for (const auto& s : statements)
        if (connection.isEmpty() || s.first == connection)
            t << s.second;
    return t;
}

#ifndef Q_OS_WIN
bool signalProcess(const QProcess& process, int signal)
{
    const qint64 pid = process.processId();
    // processId() is 0 when the process is not running, and kill returns 0 on success.
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}
#endif

quint16 freeUdpPort()
{
    // Tries up to 200 random ports from 20000 to 31999, binding each on every IPv4 address. The
    // probe socket releases the port when it leaves scope.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QUdpSocket probe;
        if (probe.bind(QHostAddress::AnyIPv4, port))
            return port;
    }
    qFatal("no free UDP port");
}

QList<QByteArray> receiveDatagrams(QUdpSocket& socket, int expected)
{
    QList<QByteArray> out;
    auto drain = [&] {
        while (socket.hasPendingDatagrams())
            out << socket.receiveDatagram().data();
    };
    (void)QTest::qWaitFor([&] {
        drain();
        return expected > 0 && out.size() >= expected;
    }, expected > 0 ? 3000 : 200);
    // A last drain picks up datagrams that arrived after the wait's final check.
    drain();
    return out;
}

ServerClock::ServerClock(const QDateTime& now)
{
    // The lambda holds a copy of now, so every read returns the same instant until the destructor
    // clears the hook.
    vek::db::sqlitecompat::setServerClock([now] { return now; });
}

ServerClock::~ServerClock()
{
    vek::db::sqlitecompat::setServerClock({});
}

WorkstationClock::WorkstationClock(vek::Workstation& workstation, const QDateTime& at) : m_workstation(workstation), m_now(at)
{
    // The lambda captures this, so this object must outlive any read of the clock; its destructor
    // clears it.
    workstation.setClock([this] { return m_now; });
}

WorkstationClock::~WorkstationClock()
{
    m_workstation.setClock({});
}

QString WorkstationClock::day() const
{
    return m_now.toString(QStringLiteral("yyyy-MM-dd"));
}

QString WorkstationClock::stamp() const
{
    return m_now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}


QProcessEnvironment clientEnvironment(const TestWorld& w, const QString& ini, const QString& platform)
{
    // Starts from this process's environment, then points the child's platform plugin, config
    // file, runtime folder and config folder into the world.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("VEKORA_CONFIG"), ini);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), w.dir());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), w.dir() + QStringLiteral("/config"));
    return env;
}

QByteArray toneWave()
{
    // 0.1 s of mono 16-bit PCM: 800 frames at 8000 Hz, two bytes each.
    constexpr quint32 kRate = 8000, kFrames = 800;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // RIFF size: 36 header bytes after this field plus 1600 data bytes gives 1636.
    out << quint32(36 + 2 * kFrames);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << kRate << quint32(2 * kRate) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(2 * kFrames);
    for (quint32 i = 0; i < kFrames; ++i)
        out << qint16(8000 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
    return wav;
}

#ifndef Q_OS_WIN
QStringList mappedLibraries(qint64 pid)
{
    QStringList names;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString name = QFileInfo(QString::fromLocal8Bit(line.mid(slash))).fileName();
        // Any name containing ".so" counts, versioned ones included; each name is listed once.
        if (name.contains(QLatin1String(".so")) && !names.contains(name))
            names << name;
    }
    return names;
}

QString machineLibrary(const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly))
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf('/');
            // First, a library this process already has mapped. slash > 0 because the path follows
            // the address columns.
            if (slash > 0 && line.endsWith("/" + name))
                return QString::fromLocal8Bit(line.mid(slash));
        }
    QStringList folders;
    // Otherwise the multiarch folders under /lib and /usr/lib are searched, then the plain library
    // folders; the first file found wins. If none matches, the result is an empty string.
    for (const QString& root : {QStringLiteral("/lib"), QStringLiteral("/usr/lib")})
        for (const QString& multiarch : QDir(root).entryList({QStringLiteral("*-linux-*")}, QDir::Dirs))
            folders << root + QLatin1Char('/') + multiarch;
    folders << QStringLiteral("/lib64") << QStringLiteral("/usr/lib64") << QStringLiteral("/lib") << QStringLiteral("/usr/lib");
    for (const QString& folder : std::as_const(folders)) {
        const QString path = folder + QLatin1Char('/') + QString::fromLocal8Bit(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}
#endif

namespace {

void put(QByteArray& b, qsizetype at, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        b[at + i] = char((value >> (8 * i)) & 0xff);
}

} // namespace

QByteArray craftedElf(quint16 machine, bool is64)
{
    // The image is an ELF header and one program header, 64+56 bytes for 64-bit or 52+32 for
    // 32-bit, followed by 64 zero bytes of body.
    const int eh = is64 ? 64 : 52, ph = is64 ? 56 : 32;
    QByteArray b(eh + ph + 64, '\0');
    b.replace(0, 4, "\x7f" "ELF");
    b[4] = char(is64 ? 2 : 1); // class
    b[5] = 1;                  // little-endian
    b[6] = 1;                  // version
    put(b, 16, 2, 2);          // ET_EXEC
    put(b, 18, machine, 2);
    put(b, 20, 1, 4);
    if (is64) {
        // Once the file is loaded at the base address, the entry point is the first body byte
        // after the headers.
        put(b, 0x18, 0x400000 + eh + ph, 8); // entry
        put(b, 0x20, eh, 8);                 // program headers right after the file header
        put(b, 0x28, 0, 8);                  // no section headers
        put(b, 0x34, eh, 2);
        put(b, 0x36, ph, 2);
        put(b, 0x38, 1, 2);
        put(b, 0x3A, 64, 2);
        // PT_LOAD of the whole file.
        put(b, eh, 1, 4);
        put(b, eh + 4, 5, 4);
        put(b, eh + 8, 0, 8);
        put(b, eh + 0x10, 0x400000, 8);
        put(b, eh + 0x18, 0x400000, 8);
        // File and memory size cover the whole buffer, which already has its final size.
        put(b, eh + 0x20, b.size(), 8);
        put(b, eh + 0x28, b.size(), 8);
        put(b, eh + 0x30, 0x1000, 8);
    } else {
        put(b, 0x18, 0x8048000 + eh + ph, 4);
        put(b, 0x1C, eh, 4);
        put(b, 0x20, 0, 4);
        put(b, 0x28, eh, 2);
        put(b, 0x2A, ph, 2);
        put(b, 0x2C, 1, 2);
        put(b, 0x2E, 40, 2);
        put(b, eh, 1, 4);
        put(b, eh + 4, 0, 4);
        put(b, eh + 8, 0x8048000, 4);
        put(b, eh + 12, 0x8048000, 4);
        put(b, eh + 16, b.size(), 4);
        put(b, eh + 20, b.size(), 4);
        put(b, eh + 24, 5, 4);
        put(b, eh + 28, 0x1000, 4);
    }
    return b;
}

QByteArray craftedPe(quint16 machine, bool is64, qsizetype size)
{
    // At least 1024 bytes, so every header written below fits. A larger size only grows the
    // section's raw data.
    QByteArray b(qMax<qsizetype>(size, 1024), '\0');
    b.replace(0, 2, "MZ");
    const qsizetype pe = kCraftedPeHeader;
    put(b, 0x3C, pe, 4);
    b.replace(pe, 4, QByteArray("PE\0\0", 4));
    const int optSize = is64 ? 240 : 224;
    put(b, pe + 4, machine, 2);
    put(b, pe + 6, 1, 2);                       // one section
    put(b, pe + 20, optSize, 2);
    put(b, pe + 22, is64 ? 0x0022 : 0x0102, 2); // an executable image
    const qsizetype opt = pe + 24;
    put(b, opt, is64 ? 0x20b : 0x10b, 2);
    put(b, opt + 16, 0x1000, 4);                // entry point
    if (is64)
        put(b, opt + 24, 0x140000000ull, 8);    // image base
    else
        put(b, opt + 28, 0x400000, 4);
    put(b, opt + 40, 6, 2);                     // operating system version
    put(b, opt + 48, 6, 2);                     // subsystem version
    const int sizes = is64 ? 8 : 4;             // stack and heap, reserved and committed
    for (int i = 0; i < 4; ++i)
        put(b, opt + 72 + i * sizes, i % 2 ? 0x1000 : 0x100000, sizes);
    put(b, opt + 32, 0x1000, 4);                // section alignment
    put(b, opt + 36, 0x200, 4);                 // file alignment
    put(b, opt + 56, 0x2000, 4);                // size of image
    put(b, opt + 60, 0x200, 4);                 // size of headers
    put(b, opt + 68, 2, 2);                     // Windows GUI
    put(b, opt + (is64 ? 108 : 92), 16, 4);     // data directories
    const qsizetype section = opt + optSize;
    b.replace(section, 5, ".text");
    put(b, section + 8, 0x200, 4);              // virtual size
    put(b, section + 12, 0x1000, 4);            // virtual address
    // Raw data starts at 0x200 and runs to the end of the buffer; for the 1024-byte minimum that
    // is 512 bytes.
    put(b, section + 16, b.size() - 0x200, 4);  // raw size: the rest of the file
    put(b, section + 20, 0x200, 4);             // raw data
    put(b, section + 36, 0x60000020, 4);
    return b;
}
