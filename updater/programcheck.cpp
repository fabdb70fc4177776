#include "programcheck.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace vekupd {

namespace {

// Little-endian fields; callers have checked that they lie inside the bytes.
quint64 rd(const QByteArray& b, quint64 at, int size)
{
    quint64 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | uchar(b[qsizetype(at) + i]);
    return v;
}

// Whether `length` bytes from `offset` lie inside `size` bytes. Each offset read from the bytes is
// compared with what is left after it, so no sum can wrap past the bound.
bool within(quint64 offset, quint64 length, quint64 size)
{
    return offset <= size && length <= size - offset;
}

const QString kNotAProgram = QStringLiteral("数据库中存储的不是可执行程序");

bool notAProgram(QString* error, const QString& detail = {})
{
    *error = detail.isEmpty() ? kNotAProgram : kNotAProgram + QStringLiteral("：") + detail;
    return false;
}

bool incomplete(QString* error, qsizetype size)
{
    *error = QStringLiteral("存储的程序不完整（%1 字节）").arg(size);
    return false;
}

QString elfMachineName(quint64 machine)
{
    switch (machine) {
    case 3: return QStringLiteral("x86");
    case 40: return QStringLiteral("ARM");
    case 62: return QStringLiteral("x86-64");
    case 183: return QStringLiteral("ARM64");
    case 243: return QStringLiteral("RISC-V");
    default: return QStringLiteral("机器类型 %1").arg(machine);
    }
}

QString peMachineName(quint64 machine)
{
    switch (machine) {
    case 0x14c: return QStringLiteral("x86");
    case 0x8664: return QStringLiteral("x86-64");
    case 0xaa64: return QStringLiteral("ARM64");
    case 0x1c4: return QStringLiteral("ARM");
    default: return QStringLiteral("机器类型 0x%1").arg(machine, 0, 16);
    }
}

// The value of DT_FLAGS_1 in the dynamic section of `size` bytes at `offset` (inside the bytes), 0 when
// it has none.
quint64 dynamicFlags1(const QByteArray& b, quint64 offset, quint64 size, bool is64)
{
    const quint64 entry = is64 ? 16 : 8, word = is64 ? 8 : 4;
    for (quint64 at = 0; at + entry <= size; at += entry) {
        const quint64 tag = rd(b, offset + at, int(word));
        if (tag == 0) // DT_NULL
            break;
        if (tag == 0x6ffffffb) // DT_FLAGS_1
            return rd(b, offset + at + word, int(word));
    }
    return 0;
}

// The program interpreter a program names (PT_INTERP, `size` bytes at `offset`, inside the bytes): a
// path that ends at its first NUL inside the segment, the one the target's programs name.
bool checkInterpreter(const QByteArray& b, quint64 offset, quint64 size, const ProgramTarget& t, QString* error)
{
    const QByteArray segment = b.mid(qsizetype(offset), qsizetype(size));
    const qsizetype nul = segment.indexOf('\0');
    if (nul <= 0)
        return notAProgram(error, QStringLiteral("程序解释器的路径无效"));
    const QByteArray path = segment.left(nul);
    if (t.interpreter.isEmpty() || path == t.interpreter)
        return true;
    // Another path to the same file (e.g. /lib/x86_64-linux-gnu/ld-linux-x86-64.so.2 for /lib64/…).
    const QString ours = QFileInfo(QString::fromLocal8Bit(t.interpreter)).canonicalFilePath();
    if (!ours.isEmpty() && path.startsWith('/') && QFileInfo(QString::fromLocal8Bit(path)).canonicalFilePath() == ours)
        return true;
    return notAProgram(error, QStringLiteral("需要程序解释器 %1，本机的是 %2")
                                  .arg(QString::fromUtf8(path.left(200)), QString::fromLocal8Bit(t.interpreter)));
}

#ifndef Q_OS_WIN
// The program interpreter of the running program, from its own file's PT_INTERP; empty when it cannot
// be read (no /proc) or it names none (a statically linked build). Every read is bounded.
QByteArray ownInterpreter()
{
    QFile self(QStringLiteral("/proc/self/exe"));
    if (!self.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = self.read(64);
    const bool is64 = sizeof(void*) == 8;
    if (head.size() < (is64 ? 64 : 52) || !head.startsWith("\x7f" "ELF"))
        return {};
    const quint64 phoff = is64 ? rd(head, 0x20, 8) : rd(head, 0x1C, 4);
    const quint64 at = is64 ? 0x34 : 0x28;
    const quint64 phentsize = rd(head, at + 2, 2), phnum = rd(head, at + 4, 2);
    if (phentsize != (is64 ? 56 : 32) || phnum == 0 || !self.seek(qint64(phoff)))
        return {};
    const QByteArray table = self.read(qint64(phentsize * phnum));
    if (quint64(table.size()) != phentsize * phnum)
        return {};
    for (quint64 i = 0; i < phnum; ++i) {
        const quint64 ph = i * phentsize;
        if (rd(table, ph, 4) != 3) // PT_INTERP
            continue;
        const quint64 offset = is64 ? rd(table, ph + 8, 8) : rd(table, ph + 4, 4);
        const quint64 filesz = is64 ? rd(table, ph + 0x20, 8) : rd(table, ph + 0x10, 4);
        if (filesz == 0 || filesz > 4096 || !self.seek(qint64(offset)))
            return {};
        const QByteArray path = self.read(qint64(filesz));
        const qsizetype nul = path.indexOf('\0');
        return nul > 0 ? path.left(nul) : QByteArray();
    }
    return {};
}

// The usual program interpreter of this architecture's glibc, for when the program's own is unknown.
QByteArray usualInterpreter()
{
#if defined(__x86_64__)
    return QByteArrayLiteral("/lib64/ld-linux-x86-64.so.2");
#elif defined(__aarch64__)
    return QByteArrayLiteral("/lib/ld-linux-aarch64.so.1");
#elif defined(__i386__)
    return QByteArrayLiteral("/lib/ld-linux.so.2");
#elif defined(__arm__)
    return QByteArrayLiteral("/lib/ld-linux-armhf.so.3");
#elif defined(__riscv)
    return QByteArrayLiteral("/lib/ld-linux-riscv64-lp64d.so.1");
#else
    return {};
#endif
}
#endif

bool checkElf(const QByteArray& b, const ProgramTarget& t, QString* error)
{
    const quint64 size = quint64(b.size());
    const bool is64 = t.is64;
    const quint64 ehsize = is64 ? 64 : 52, phsize = is64 ? 56 : 32, shsize = is64 ? 64 : 40;
    if (size < 16)
        return incomplete(error, b.size());
    const int cls = b[4], data = b[5];
    if (cls != 1 && cls != 2)
        return notAProgram(error, QStringLiteral("ELF 文件头无效"));
    if (data != 1) // this machine's byte order: little-endian
        return notAProgram(error, QStringLiteral("字节序与本机不同"));
    if ((cls == 2) != is64)
        return notAProgram(error, QStringLiteral("是 %1 位程序，本机需要 %2 位程序").arg(cls == 2 ? 64 : 32).arg(is64 ? 64 : 32));
    if (size < ehsize)
        return incomplete(error, b.size());
    if (b[6] != 1 || rd(b, 20, 4) != 1)
        return notAProgram(error, QStringLiteral("ELF 版本无效"));
    const quint64 type = rd(b, 16, 2), machine = rd(b, 18, 2);
    if (type != 2 && type != 3) // ET_EXEC, ET_DYN
        return notAProgram(error, QStringLiteral("不是可执行文件（ELF 类型 %1）").arg(type));
    if (machine != t.machine)
        return notAProgram(error, QStringLiteral("是 %1 的程序，本机是 %2").arg(elfMachineName(machine), t.name));
    const quint64 phoff = is64 ? rd(b, 0x20, 8) : rd(b, 0x1C, 4);
    const quint64 shoff = is64 ? rd(b, 0x28, 8) : rd(b, 0x20, 4);
    const quint64 at = is64 ? 0x34 : 0x28; // e_ehsize and the table sizes after it
    const quint64 phentsize = rd(b, at + 2, 2), phnum = rd(b, at + 4, 2);
    const quint64 shentsize = rd(b, at + 6, 2), shnum = rd(b, at + 8, 2);
    if (rd(b, at, 2) != ehsize || phnum == 0 || phentsize != phsize || (shnum != 0 && shentsize != shsize))
        return notAProgram(error, QStringLiteral("ELF 文件头无效"));
    if (!within(phoff, phentsize * phnum, size) || !within(shoff, shentsize * shnum, size))
        return incomplete(error, b.size());
    // Every segment's bytes lie inside the file, and something is loaded.
    bool loads = false;
    std::optional<std::pair<quint64, quint64>> interp, dynamic; // offset and size in the file
    for (quint64 i = 0; i < phnum; ++i) {
        const quint64 ph = phoff + i * phentsize;
        const quint64 ptype = rd(b, ph, 4);
        const quint64 offset = is64 ? rd(b, ph + 8, 8) : rd(b, ph + 4, 4);
        const quint64 filesz = is64 ? rd(b, ph + 0x20, 8) : rd(b, ph + 0x10, 4);
        if (!within(offset, filesz, size))
            return incomplete(error, b.size());
        loads = loads || ptype == 1; // PT_LOAD
        if (ptype == 3 && !interp) // PT_INTERP
            interp = {offset, filesz};
        if (ptype == 2 && !dynamic) // PT_DYNAMIC
            dynamic = {offset, filesz};
    }
    if (!loads)
        return notAProgram(error, QStringLiteral("没有可装入的段"));
    if (interp)
        return checkInterpreter(b, interp->first, interp->second, t, error);
    // No interpreter: a statically linked program, or a shared library, which has no way to start.
    const quint64 entry = is64 ? rd(b, 0x18, 8) : rd(b, 0x18, 4);
    const bool pie = dynamic && dynamicFlags1(b, dynamic->first, dynamic->second, is64) & 0x08000000; // DF_1_PIE
    if (type == 3 && !pie)
        return notAProgram(error, QStringLiteral("是共享库，不是程序"));
    if (entry == 0)
        return notAProgram(error, QStringLiteral("没有入口地址"));
    return true;
}

bool checkPe(const QByteArray& b, const ProgramTarget& t, QString* error)
{
    const quint64 size = quint64(b.size());
    if (size < 64)
        return incomplete(error, b.size());
    const quint64 pe = rd(b, 0x3C, 4);
    if (!within(pe, 24, size) || b.mid(qsizetype(pe), 4) != QByteArray("PE\0\0", 4))
        return notAProgram(error, QStringLiteral("缺少 PE 文件头"));
    const quint64 machine = rd(b, pe + 4, 2), sections = rd(b, pe + 6, 2);
    const quint64 optSize = rd(b, pe + 20, 2), characteristics = rd(b, pe + 22, 2);
    if (machine != t.machine)
        return notAProgram(error, QStringLiteral("是 %1 的程序，本机是 %2").arg(peMachineName(machine), t.name));
    if (!(characteristics & 0x0002) || (characteristics & 0x2000)) // an executable image, not a DLL
        return notAProgram(error, QStringLiteral("不是可执行映像"));
    const quint64 opt = pe + 24;
    const quint64 minimum = t.is64 ? 112 : 96; // the optional header up to its data directories
    if (optSize < minimum || !within(opt, optSize, size))
        return incomplete(error, b.size());
    const quint64 magic = rd(b, opt, 2);
    if (magic != (t.is64 ? 0x20b : 0x10b))
        return notAProgram(error, QStringLiteral("是 %1 位程序，本机需要 %2 位程序").arg(magic == 0x20b ? 64 : 32).arg(t.is64 ? 64 : 32));
    const quint64 directories = rd(b, opt + minimum - 4, 4);
    if (directories > 16 || minimum + directories * 8 > optSize)
        return notAProgram(error, QStringLiteral("PE 可选头无效"));
    const quint64 headers = rd(b, opt + 60, 4); // SizeOfHeaders
    if (headers > size)
        return incomplete(error, b.size());
    if (sections == 0 || sections > 96)
        return notAProgram(error, QStringLiteral("节表无效"));
    const quint64 table = opt + optSize;
    if (!within(table, sections * 40, size))
        return incomplete(error, b.size());
    for (quint64 i = 0; i < sections; ++i) {
        const quint64 s = table + i * 40;
        const quint64 rawSize = rd(b, s + 16, 4), rawAt = rd(b, s + 20, 4);
        if (rawSize != 0 && !within(rawAt, rawSize, size))
            return incomplete(error, b.size());
    }
    return true;
}

} // namespace

ProgramTarget thisMachine()
{
    ProgramTarget t;
#ifdef Q_OS_WIN
    t.format = ProgramTarget::Pe;
#if defined(__x86_64__) || defined(_M_X64)
    t.machine = 0x8664;
    t.name = QStringLiteral("x86-64");
#elif defined(__aarch64__) || defined(_M_ARM64)
    t.machine = 0xaa64;
    t.name = QStringLiteral("ARM64");
#elif defined(__i386__) || defined(_M_IX86)
    t.machine = 0x14c;
    t.name = QStringLiteral("x86");
#else
#error "unknown Windows machine"
#endif
#else
    t.format = ProgramTarget::Elf;
#if defined(__x86_64__)
    t.machine = 62;
#elif defined(__aarch64__)
    t.machine = 183;
#elif defined(__i386__)
    t.machine = 3;
#elif defined(__arm__)
    t.machine = 40;
#elif defined(__riscv)
    t.machine = 243;
#else
#error "unknown machine"
#endif
    t.name = elfMachineName(t.machine);
    static const QByteArray interpreter = [] {
        const QByteArray own = ownInterpreter();
        return own.isEmpty() ? usualInterpreter() : own;
    }();
    t.interpreter = interpreter;
#endif
    t.is64 = sizeof(void*) == 8;
    return t;
}

bool looksLikeProgram(const QByteArray& b, const ProgramTarget& target, QString* error)
{
    if (b.isEmpty()) {
        *error = QStringLiteral("数据库中存储的程序为空");
        return false;
    }
    const bool elf = b.startsWith("\x7f" "ELF"), mz = b.startsWith("MZ");
    if (target.format == ProgramTarget::Elf) {
        if (elf)
            return checkElf(b, target, error);
        // The client is an ELF program; a script in its place would be a client no more.
        if (b.startsWith("#!"))
            return notAProgram(error, QStringLiteral("是脚本，本机需要 %1 的 ELF 程序").arg(target.name));
        return notAProgram(error, mz ? QStringLiteral("是 Windows 程序，本机需要 %1 的 ELF 程序").arg(target.name) : QString());
    }
    if (mz)
        return checkPe(b, target, error);
    return notAProgram(error, elf ? QStringLiteral("是 Linux 程序，本机需要 %1 的 Windows 程序").arg(target.name) : QString());
}

bool looksLikeProgram(const QByteArray& bytes, QString* error)
{
    return looksLikeProgram(bytes, thisMachine(), error);
}

} // namespace vekupd
