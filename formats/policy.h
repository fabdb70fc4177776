#pragma once

#include "formats/settingsfile.h"

#include <QList>
#include <QString>

// Group Policy for the deployment settings: values under HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Vekora,
// which only administrators (and the domain's policy) may write, take the place of the settings
// file's entries for every program that reads the file (the client, the updater, the update service
// and vek_notify). The value names, each standing for one entry of the file:
//
//   Server           [plant] server          DatabaseVek            [databases] vek
//   Admins           [plant] admins          DatabaseServiceCenter  [databases] ServiceCenter
//   UpdateHost       [plant] update_host     DatabaseHr             [databases] hr
//   UpdaterOdbc      [updater] odbc          DatabaseEquip          [databases] equip
//   Publisher        [updater] publisher     CatchUp (DWORD)        [notices] catch_up
//
// Other values are passed over. A value is held to the file's rules; one that breaks them is a fault
// of the settings, reported like a faulty line of the file, naming the policy value.
namespace vek::formats {

struct PolicyValue {
    QString name;
    QString text; // a DWORD as its decimal digits
};

// The key's path below HKEY_LOCAL_MACHINE.
QString policyKey();

// The policy values of this machine: the live registry on Windows, none elsewhere (a Linux
// workstation's administrator writes the settings file, which users may not change).
QList<PolicyValue> readPolicy();

// Lays `values` over `file`: each known value replaces the file's entry. sqlite: locators are taken
// relative to `baseDir` (the programs' folder). The first fault goes to `file.error` unless the file
// has one already.
void applyPolicy(SettingsFile& file, const QList<PolicyValue>& values, const QString& baseDir);

} // namespace vek::formats
