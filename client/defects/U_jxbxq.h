#pragma once

#include "core/elimination.h"
#include "widgets/busy.h"

#include <QDialog>

#include <memory>

namespace Ui {
class Tjxbxq;
}

namespace vek {

class TDataModule1;

// The maintenance department's elimination form: shows one equipment defect that awaits elimination,
// closes it in the equipment database and asks the shift account in charge of the equipment, by a
// notice and a pop-up, to accept the work. Shown modally from the notice browser, or embedded as a
// page (then without a defect). The rules are the core's (defects::Elimination): the form gathers the
// values, shows the defect and tells the user the outcome. The statements run on the data module's
// worker: while they are under way "消 缺" is disabled (a second click does nothing) and the form shows
// the busy cursor; a close asked for meanwhile happens once the outcome is shown.
class Tjxbxq final : public QDialog {
    Q_OBJECT
public:
    explicit Tjxbxq(TDataModule1& dm, QWidget* parent = nullptr);
    ~Tjxbxq() override;

    QString flaw_code; // f_code of the defect; set before the form is shown

    // The widgets are the .ui file's and are reached by object name: edt_xqr (eliminator's staff
    // number), edt_xqsm (elimination note), RzDBEdit1 (EQUIP_CODE), RzDBEdit2 (F_CALL_TIME), RzDBEdit3
    // (F_EQUIP_LEVEL), RzDBEdit6 (F_DETAIL_EXTEND), RzDBEdit7 (F_FIND_MAN), RzDBEdit10 (F_FIND_TEAM),
    // RzDBEdit8 (F_CALL_MAN), RzDBEdit11 (F_CALL_TEAM), RzEdit2 ("已消除"), Button1 (消 缺).

    // True while the form's statements are under way.
    bool busy() const { return m_busy.busy(); }

Q_SIGNALS:
    // The loading or the elimination under way has ended and the form shows its outcome.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override; // also the close box's and close()'s way (QDialog::closeEvent)

private:
    void FormShow();     // loads the defect
    void Button1Click(); // eliminates it

    defects::Elimination m_elimination;
    defects::WaitingDefect m_defect; // as loaded when the form was shown
    std::unique_ptr<Ui::Tjxbxq> ui;
    BusyState m_busy;
    bool m_closeAsked = false; // the form closes once the work under way has ended
};

} // namespace vek
