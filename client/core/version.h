#pragma once

#include "core/db/vekerror.h"

#include <QString>
#include <QStringList>

namespace vek {

// A version text that does not split into four integers where a pair must be compared.
class NotAVersion : public VekError {
public:
    using VekError::VekError;
};

// Splits a version text into four parts: three taken up to a ".", the fourth the remainder. A text
// with fewer dots yields empty parts, which fail when they must be compared.
QStringList splitVersion(const QString& version);

// True when `announced` is greater than `running`, comparing the parts as integers pair by pair.
// A pair is converted only when all pairs before it were equal; a part that is not an integer
// throws NotAVersion ("'x' is not a valid integer value").
bool versionIsNewer(const QString& running, const QString& announced);

// The updater's path beside the running executable.
QString updaterPath();

} // namespace vek
