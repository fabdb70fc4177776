// The updater's check of the program stored in the database, on arbitrary bytes, for the targets of
// both builds: ELF programs of this machine (Linux) and PE images of 64- and 32-bit Windows.

#include "programcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    vekupd::ProgramTarget pe64{vekupd::ProgramTarget::Pe, 0x8664, true, QStringLiteral("x86-64")};
    vekupd::ProgramTarget pe32{vekupd::ProgramTarget::Pe, 0x14c, false, QStringLiteral("x86")};
    vekupd::ProgramTarget elf32{vekupd::ProgramTarget::Elf, 3, false, QStringLiteral("x86")};
    for (const vekupd::ProgramTarget& target : {vekupd::thisMachine(), pe64, pe32, elf32}) {
        QString error;
        if (!vekupd::looksLikeProgram(bytes, target, &error) && error.isEmpty())
            __builtin_trap(); // a refusal always says why
    }
    return 0;
}
