#pragma once

#include <QByteArray>
#include <QString>

namespace vekupd {

// The kind of executable a machine runs: an ELF program of its class and architecture (Linux), or a
// PE image of its architecture (Windows).
struct ProgramTarget {
    enum Format { Elf, Pe } format = Elf;
    quint16 machine = 0; // ELF e_machine, or the PE file header's Machine
    bool is64 = true;    // ELFCLASS64, or a PE32+ optional header
    QString name;        // for messages: "x86-64"
    // ELF: the program interpreter (PT_INTERP) the machine's dynamically linked programs name, e.g.
    // "/lib64/ld-linux-x86-64.so.2"; empty when any is taken.
    QByteArray interpreter = {};
};

// What this build runs on; on Linux with the program interpreter of this very program, read from its
// own file (or the usual one of the architecture when that cannot be read).
ProgramTarget thisMachine();

// Checks that `bytes` are a complete executable for `target`: its headers and the tables and segments
// or sections they point to lie inside the bytes, and it is built for that machine. *error says what is
// wrong otherwise. The bytes come from the database: every size and offset in them is checked before
// it is used. An ELF file is a program when it names the target's program interpreter, or when it
// names none and is statically linked with an entry point (ET_EXEC, or ET_DYN flagged as a
// position-independent executable): a shared library is no program. A script is no ELF program.
bool looksLikeProgram(const QByteArray& bytes, const ProgramTarget& target, QString* error);

// The same for the machine this build runs on.
bool looksLikeProgram(const QByteArray& bytes, QString* error);

} // namespace vekupd
