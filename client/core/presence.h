#pragma once

#include "core/db/query.h"

#include <QString>

namespace vek {

class TDataModule1;

// Who is online at which workstation: the address in tbl_dzb.zxip of the user's address-book row, for
// notices to reach the user there. Statements go to the main catalog of the data module; a failure is
// thrown as VekError with the database's text. Shows nothing.
class Presence {
public:
    explicit Presence(TDataModule1& dm);

    // Whoever was online at `address` is no longer; `name` (tbl_dzb.vekyhm) is, there.
    void markOnline(const QString& address, const QString& name);
    // `name` is no longer online anywhere.
    void markOffline(const QString& name);

private:
    db::Query m_main; // main catalog
};

} // namespace vek
