/*
 * Prepares and performs the client's login through Login. start() opens both connections, reads
 * the remembered login from the registry while collecting trace lines, writes them to log.txt and
 * then checks the workstation's binding in tbl_sys. logIn() picks the query by account kind,
 * authenticates, writes the registry values and autostart entry, fills the data module's current
 * user, moves the online mark and checks the version. The two queries m_main and m_directory are
 * reused by these calls, so each statement first closes and clears the query it uses.
 */
#include "core/login.h"
#include "core/presence.h"
#include "core/version.h"

#include "core/U_datamodule.h"
#include "core/db/sqltext.h"
#include "core/db/vekerror.h"
#include "platform/autostart.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/workfile.h"

#include <QCoreApplication>

namespace vek {

namespace reg = platform::registry;

namespace {

QString registryKey()
{
    return QString::fromLatin1(Login::RegistryKey);
}

} // namespace

Login::Login(TDataModule1& dm) : m_dm(dm), m_main(&dm.ADOConnection1), m_directory(&dm.ADOConnectionORA) {}

bool Login::isShiftAccount(const QString& name)
{
    // Built once on first use; the match is case-sensitive, so "kpta1" is not a shift account and
    // is looked up in the directory instead.
    static const QStringList accounts = {QStringLiteral("KPTA1"), QStringLiteral("KPTA2"), QStringLiteral("KPRB3"),
                                         QStringLiteral("KPRB4"), QStringLiteral("KPRB5"), QStringLiteral("KPWC1"),
                                         QStringLiteral("KPWC3"), QStringLiteral("MFKP"),  QStringLiteral("DGKP"),
                                         QStringLiteral("SNKP")};
    return accounts.contains(name, Qt::CaseSensitive);
}

Login::Start Login::start()
{
    Start s;
    try {
        // When either connection fails to open, only openError is set: remembered keeps its
        // defaults and bound stays false.
        openConnections();
    } catch (const VekError& e) {
        s.openError = e.message();
        return s;
    }
    s.remembered = readRemembered();
    // The trace is written however far the read came; with no registry key, log.txt holds only the
    // first line.
    writeTrace(s.remembered.trace);
    try {
        // A failed binding check keeps the remembered values, so the dialog can still offer them.
        s.bound = isBoundWorkstation();
    } catch (const VekError& e) {
        s.boundError = e.message();
    }
    return s;
}

void Login::openConnections()
{
    // The directory connection is opened first; if it throws, the main catalog is not tried. A
    // connection already open is left as it is, so start() can run again.
    if (!m_dm.ADOConnectionORA.isOpen())
        m_dm.ADOConnectionORA.open();
    if (!m_dm.ADOConnection1.isOpen())
        m_dm.ADOConnection1.open();
}

Login::Remembered Login::readRemembered()
{
    Remembered r;
    r.trace << QStringLiteral("B reg :=Tregistry.Create;");
    const QString key = registryKey();
    if (!reg::keyExists(key))
        return r;
    r.trace << QStringLiteral("E reg.OpenKey");
    // A missing or non-DWORD remember flag ends the read here, silently; so does a remembered value of
    // the wrong type.
    const auto flag = reg::read(key, QStringLiteral("sfzddl"));
    if (!flag || flag->kind != reg::Kind::Dword)
        return r;
    // A flag of zero remembers nothing but still reaches the closing trace line.
    if (flag->dword != 0) {
        const auto yhm = reg::read(key, QStringLiteral("yhm"));
        // A missing name is taken as empty, but one of the wrong type stops the read. If kl then
        // has the wrong type, name is already filled while remember stays false and "E sfzddl" is
        // never traced.
        if (yhm && yhm->kind != reg::Kind::String)
            return r;
        r.name = yhm ? yhm->text : QString();
        const auto kl = reg::read(key, QStringLiteral("kl"));
        if (kl && kl->kind != reg::Kind::String)
            return r;
        r.password = kl ? kl->text : QString();
        r.remember = true;
    }
    r.trace << QStringLiteral("E sfzddl");
    return r;
}

void Login::writeTrace(const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + "\r\n";
    platform::writeWorkingFile(QStringLiteral("log.txt"), text);
}

bool Login::isBoundWorkstation()
{
    const QString address = platform::localIPv4Address();
    m_main.close();
    m_main.clear();
    m_main.add(QStringLiteral("select * from tbl_sys "));
    m_main.add(QStringLiteral("where sfbdip='是' "));
    // The local IPv4 address is quoted as an SQL literal; a bound row must also have sfbdip equal
    // to the text shown.
    m_main.add(QStringLiteral("and ip=") + db::sqlLiteral(address));
    m_main.open();
    // A bound workstation reaches the main window without a login: the current-user record stays
    // empty, nothing is written, no version check runs.
    return !m_main.isEmpty();
}

Login::Result Login::logIn(const QString& name, const QString& password, bool remember)
{
    Result r;
    try {
        const bool shift = isShiftAccount(name);
        // Shift accounts are checked against tbl_jxry on the main catalog, every other name
        // against table_zd by rycode on the directory.
        db::Query& q = shift ? m_main : m_directory;
        q.close();
        q.clear();
        if (shift) {
            q.add(QStringLiteral("select * from tbl_jxry"));
            q.add(QStringLiteral(" where code=") + db::sqlLiteral(name));
        } else {
            q.add(QStringLiteral("select * from table_zd"));
            q.add(QStringLiteral(" where rycode=") + db::sqlLiteral(name));
        }
        q.add(QStringLiteral(" and password=") + db::sqlLiteral(password));
        q.open();
        // The code and name are read before the count is checked, but they are used only when a
        // row was found.
        const int found = q.recordCount();
        const QString code = q.asString(QStringLiteral("code"));
        const QString xm = q.asString(QStringLiteral("name"));
        if (found == 0) {
            r.status = Result::Refused;
            return r;
        }

        rememberLogin(name, password, remember);

        const QString address = platform::localIPv4Address();
        rryxx& user = m_dm.cur_user;
        user.cur_ip = address;
        user.cur_yhm = name;
        user.cur_kl = password;
        user.cur_xm = xm;
        user.cur_code = code;
        // Whoever was online at this workstation is no longer; this user is.
        Presence(m_dm).markOnline(address, user.cur_yhm);
        // The status is set before the version check, so a NotAVersion leaves the login as
        // LoggedIn. Any other VekError from checksoftver reaches the outer catch and turns it into
        // Failed, after the registry and the current user were already written.
        r.status = Result::LoggedIn;

        // An announced version that is no version is reported; there is nothing to upgrade to, so the
        // login goes on. A query that fails (the catalog gone) fails the login as any other statement.
        try {
            r.newerVersion = m_dm.checksoftver();
        } catch (const NotAVersion& e) {
            r.versionError = e.message();
        }
    } catch (const VekError& e) {
        r.status = Result::Failed;
        r.error = e.message();
    }
    return r;
}

void Login::rememberLogin(const QString& name, const QString& password, bool remember)
{
    const QString key = registryKey();
    if (remember) {
        // An unchecked box writes nothing here, so values remembered by an earlier login stay in
        // the registry.
        reg::writeDword(key, QStringLiteral("sfzddl"), 1);
        reg::writeString(key, QStringLiteral("yhm"), name);
        reg::writeString(key, QStringLiteral("kl"), password);
    }
    reg::writeString(key, QStringLiteral("ip"), m_dm.settings().server);
    platform::setAutostart(QCoreApplication::applicationFilePath());
}

QString Login::serverAddress()
{
    const auto ip = reg::read(registryKey(), QStringLiteral("ip"));
    // A value of any kind other than a string is treated like a missing one.
    return ip && ip->kind == reg::Kind::String ? ip->text : QString();
}

bool Login::setServerAddress(const QString& address)
{
    return reg::writeString(registryKey(), QStringLiteral("ip"), address);
}

} // namespace vek
