#pragma once

#include "core/settings.h"
#include "core/workstation.h"

#include <QList>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A temporary world for one test: the four embedded databases built from db/ (schema only, or with the
// demo plant), settings pointing at them, a registry file, a working directory and a runtime folder of
// its own, and the workstation the test's data modules share (its clock, GUIDs and statement trace are
// the test's).
class TestWorld {
public:
    explicit TestWorld(bool demo = false);
    ~TestWorld();

    QString dir() const { return m_dir.path(); }
    QString dbFile(const QString& role) const;
    vek::Settings settings() const;
    // The workstation to give the data modules of the test: TDataModule1(w.settings(), w.workstation()).
    const std::shared_ptr<vek::Workstation>& workstation() const { return m_workstation; }
    // Writes vekora.ini into the world and returns its path.
    QString writeIni(const QString& extra = {}) const;

    // Runs an SQL script directly on a database (fixture rows); fails the test on error.
    void sql(const QString& role, const QString& script) const;
    // Runs one statement as it is, not split at ';' (a trigger's body holds them); fails the test on error.
    void statement(const QString& role, const QString& text) const;
    // Reads rows directly from a database, every value as text (null as "<null>").
    QList<QStringList> rows(const QString& role, const QString& select) const;
    QString value(const QString& role, const QString& select) const; // first column of the first row
    // The rows as lines, the values of each joined by '|'.
    QStringList lines(const QString& role, const QString& select) const;
    // Adds a row to the main catalog's tbl_soft, the program bound as a blob.
    void storeSoftware(const QString& yhts, const QString& diff, const QByteArray& program) const;

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QByteArray m_oldRuntime;
    bool m_hadRuntime = false;
    std::shared_ptr<vek::Workstation> m_workstation = std::make_shared<vek::Workstation>();
};

// Records every statement as sent, with its connection's name: those of the data modules of a
// workstation (the world's, and the sends' own connections), or of one connection.
class StatementTrace {
public:
    explicit StatementTrace(const TestWorld& world) : StatementTrace(*world.workstation()) {}
    explicit StatementTrace(vek::Workstation& workstation);
    explicit StatementTrace(vek::db::Connection& connection);
    ~StatementTrace();
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;
    QList<QPair<QString, QString>> statements;
    QStringList texts(const QString& connection = {}) const;

private:
    vek::Workstation* m_workstation = nullptr;
    vek::db::Connection* m_connection = nullptr;
};

// The resident memory of this process in KiB (VmRSS of /proc/self/status), 0 when unknown.
long residentKiB();

// The client of this build (build/bin's, or the program file given, e.g. the test build) with its
// version section (ELF `.vek.version`) raised from 2.1.2.7 to 2.1.2.8: a newer version.
QByteArray newerClient(const QString& program = {});

// A file's bytes, "<missing>" when it cannot be read.
QByteArray fileBytes(const QString& path);
// Writes `bytes` as the whole file (the test fails when it cannot be opened).
void writeBytes(const QString& path, const QByteArray& bytes);

// A sound file: a tenth of a second of a 440 Hz tone, 8 kHz 16-bit mono PCM in a RIFF WAVE file.
QByteArray toneWave();

// The text of the VekError that `action` throws, or "(no error)" when it throws none.
QString errorOf(const std::function<void()>& action);

// The environment of a client program (or a station) started in the world: this process's, with the
// settings file `ini`, the world's folder as the runtime and configuration folders, and the platform
// plugin given. Such a program runs in the world's folder too.
QProcessEnvironment clientEnvironment(const TestWorld& w, const QString& ini, const QString& platform = QStringLiteral("offscreen"));

#ifndef Q_OS_WIN
// The machine's file of the shared library `name` (e.g. "libz.so.1"): the one this process has mapped,
// else the first in the usual library folders; empty when there is none.
QString machineLibrary(const QByteArray& name);

// The file names of the shared objects that process `pid` has mapped now ("libQt6Core.so.6.4.2", ...);
// empty when its mappings cannot be read.
QStringList mappedLibraries(qint64 pid);

class QProcess;
// Sends `signal` to a started process. One that has already ended has no id any more, and a signal to
// id 0 would reach the whole process group, the test runner among them: nothing is sent then.
bool signalProcess(const QProcess& process, int signal);
#endif

class QUdpSocket;
// A UDP port that is free now, for a program started later to bind: below the system's ephemeral range,
// so that sockets bound to port 0 meanwhile by other tests cannot take it.
quint16 freeUdpPort();
// Collects the datagrams arriving at a socket until `expected` have come (or a short wait when none is
// expected, to show that nothing arrives).
QList<QByteArray> receiveDatagrams(QUdpSocket& socket, int expected);

namespace vek::db {
class Worker;
}
// Holds a worker from its creation: the jobs handed to it afterwards wait until the gate is released
// (at the latest when it goes), as they would behind a statement that waits on a lock. It goes before
// the worker's data module, whose connections close on the worker.
class WorkerGate {
public:
    explicit WorkerGate(vek::db::Worker& worker);
    ~WorkerGate() { release(); }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;
    void release();

private:
    struct Gate;
    std::shared_ptr<Gate> m_gate;
};

// Fixes the clock behind getdate()/sysdate() for its lifetime.
class ServerClock {
public:
    explicit ServerClock(const QDateTime& now);
    ~ServerClock();
};

// Fixes the workstation's clock (what the client writes as its own date and time) for its lifetime.
class WorkstationClock {
public:
    WorkstationClock(const TestWorld& world, const QDateTime& now) : WorkstationClock(*world.workstation(), now) {}
    WorkstationClock(vek::Workstation& workstation, const QDateTime& now);
    ~WorkstationClock();
    WorkstationClock(const WorkstationClock&) = delete;
    WorkstationClock& operator=(const WorkstationClock&) = delete;
    void set(const QDateTime& now) { m_now = now; } // moves the clock (it stands still otherwise)
    QDateTime now() const { return m_now; }
    QString day() const; // yyyy-MM-dd, as the client writes it
    QString stamp() const; // yyyy-MM-dd HH:mm:ss, as the client writes it

private:
    vek::Workstation& m_workstation;
    QDateTime m_now;
};

// Small executables made byte by byte, for the updater's check of the stored program: their headers,
// tables and sections hold together unless a test breaks them afterwards.
// An ELF program (ET_EXEC, one loadable segment) for `machine` (e_machine: 62 x86-64, 183 ARM64,
// 3 x86), 64- or 32-bit.
QByteArray craftedElf(quint16 machine, bool is64 = true);
// A PE image (an .exe with one section) for `machine` (0x8664 x86-64, 0x14c x86, 0xaa64 ARM64), PE32+
// or PE32, `size` bytes long (at least 1024).
QByteArray craftedPe(quint16 machine, bool is64 = true, qsizetype size = 1024);
// Offsets inside a crafted PE32+: its PE signature, and the raw size in its section header.
constexpr qsizetype kCraftedPeHeader = 0x80;
constexpr qsizetype kCraftedPeSectionRawSize = 0x80 + 24 + 240 + 16;
