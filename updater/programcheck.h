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
};

// What this build runs on.
ProgramTarget thisMachine();

// Checks that `bytes` are a complete executable for `target`: its headers and the tables and segments
// or sections they point to lie inside the bytes, and it is built for that machine. *error says what is
// wrong otherwise. The bytes come from the database: every size and offset in them is checked before
// it is used. On Linux a script with an interpreter line ("#!/…") is a program too.
bool looksLikeProgram(const QByteArray& bytes, const ProgramTarget& target, QString* error);

// The same for the machine this build runs on.
bool looksLikeProgram(const QByteArray& bytes, QString* error);

} // namespace vekupd
