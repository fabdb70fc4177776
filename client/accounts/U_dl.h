#pragma once

#include "core/login.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class Tdl;
}

namespace vek {

class TDataModule1;

// The login dialog over the login's rules (core/login.h): offers the remembered login, shows what the
// login refused or could not do, and hands over to the updater (through the hand-over it is given)
// when a newer version is announced. A
// workstation bound in tbl_sys skips the login. Its widgets are reached by object name: edt_yhm,
// edt_kl, cb_cookie, btn_dl, btn_qx, Label1, edt_ip, Image1.
class Tdl final : public QDialog {
    Q_OBJECT
public:
    // The modal result when the workstation is bound and the main window comes up without a login.
    static constexpr int BoundWorkstation = 2;

    explicit Tdl(TDataModule1& dm, QWidget* parent = nullptr);
    ~Tdl() override;

    // What a login does when a newer version is announced: hand over to the updater. True when the
    // hand-over has begun and the dialog must not accept; without one the login goes on.
    using UpgradeHandover = std::function<bool()>;
    void setUpgradeHandover(UpgradeHandover handover) { m_upgradeHandover = std::move(handover); }

    void FormShow();
    void btn_dlClick();
    void btn_qxClick();
    void Label1Click();
    void edt_ipDblClick();

    // True while the show's preparation or a login runs on the data module's worker: the login
    // button and Enter do nothing meanwhile and the dialog shows the busy cursor.
    bool busy() const { return m_busy; }

Q_SIGNALS:
    // The preparation or the login under way has ended and the dialog shows its outcome.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpLook();
    void setBusy(bool busy);
    void started(const Login::Start& start);
    void loggedIn(const Login::Result& r);

    std::unique_ptr<Ui::Tdl> ui;
    TDataModule1& m_dm; // connections, settings and the current user
    Login m_login;
    UpgradeHandover m_upgradeHandover;
    bool m_busy = false;
};

} // namespace vek
