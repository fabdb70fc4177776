#pragma once

#include "core/db/query.h"
#include "core/datagram.h"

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
// page (then without a defect).
class Tjxbxq : public QDialog {
    Q_OBJECT
public:
    explicit Tjxbxq(TDataModule1& dm, QWidget* parent = nullptr);
    ~Tjxbxq() override;

    QString flaw_code; // f_code of the defect; set before the form is shown

    // The widgets are the .ui file's and are reached by object name: edt_xqr (eliminator's staff
    // number), edt_xqsm (elimination note), RzDBEdit1 (EQUIP_CODE), RzDBEdit2 (F_CALL_TIME), RzDBEdit3
    // (F_EQUIP_LEVEL), RzDBEdit6 (F_DETAIL_EXTEND), RzDBEdit7 (F_FIND_MAN), RzDBEdit10 (F_FIND_TEAM),
    // RzDBEdit8 (F_CALL_MAN), RzDBEdit11 (F_CALL_TEAM), RzEdit2 ("已消除"), Button1 (消 缺).

    void FormShow();     // loads the defect
    void Button1Click(); // eliminates it

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Closes the defect in the equipment database; false (after telling the user) when nothing was closed.
    bool closeDefect(const QString& eliminator, const QString& team);
    // What to tell the user when the update found the defect no longer waiting: its state as stored now.
    QString noLongerWaiting();
    // Stores the acceptance notice and pops it up; false when the handler has to end without success.
    bool requestAcceptance();

    // The defect as loaded when the form was shown.
    struct Defect {
        QString equipCode, callTime, equipLevel;
        bool hasSbdm = false;
        QString sbdm;
    } m_defect;

    db::Query qry_sbgl; // equipment: the defect shown
    db::Query qry_jxb;  // equipment: closing it
    db::Query qry_ry;   // main catalog: the eliminator
    db::Query Query1;   // main catalog: the recipient of the acceptance request
    db::Query qry_tmp;  // main catalog: the acceptance notice
    notices::UdpClient IdUDPClient;

    std::unique_ptr<Ui::Tjxbxq> ui;
    TDataModule1& m_dm; // connections, settings and the current user
};

} // namespace vek
