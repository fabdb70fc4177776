#pragma once

#include "core/maintenancestaff.h"
#include "widgets/busy.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class Tyhxxpz;
}
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vek {

class TDataModule1;

// The maintenance-staff configuration over the staff's rules (core/maintenancestaff.h): the rows of
// tbl_jxry in a grid and six entry boxes over the current row, with the OA user name of each person
// from the address book; what a look-up, a save or a failed store says is shown in its boxes. Its
// widgets are reached by object name: DBGrid1, edt_bh, edt_xm, edt_gh, edt_bz, edt_zy, DBEdit1,
// btn_zj, btn_xg, btn_sc, btn_bc, Button1.
//
// The statements run on the data module's worker. While they are under way the four action buttons
// are disabled (a click, Ctrl+Delete or Down in the grid does nothing) and the dialog shows the busy
// cursor; while rows are being read or stored the boxes and the grid keep what the rows hold (an
// edit or a move meanwhile is undone). A close asked for meanwhile, or a close whose question is
// answered with Yes, happens once the work has ended and its outcome is shown.
class Tyhxxpz final : public QDialog {
    Q_OBJECT
public:
    explicit Tyhxxpz(TDataModule1& dm, QWidget* parent = nullptr);
    ~Tyhxxpz() override;

    // The grid's columns: field and title.
    static QStringList gridFields();

    void FormShow();
    // The close's question; true when it started a save, after which the dialog closes.
    bool FormClose();
    void btn_zjClick();
    void btn_xgClick();
    void btn_scClick();
    void btn_bcClick();
    void Button1Click();
    void ADOTable1AfterScroll();

    // The rows and their rules, for a look at the current row's state.
    MaintenanceStaff& staff() { return m_staff; }

    // True while statements of the dialog are under way.
    bool busy() const { return m_busy.busy(); }

Q_SIGNALS:
    // The work under way has ended and the dialog shows its outcome.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // also the close box's and close()'s way (QDialog::closeEvent)
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edt_ghKeyPress();
    void edt_bhKeyPress();
    void lookUpStaffNumber();
    void fillGrid();
    void fillBoxes();
    void boxEdited(const QString& field, const QString& text);
    void gridCellChanged(int row, int column);
    void gridCurrentChanged(int row);
    // Reads the OA box's name for the current row.
    void fillOaName();
    // A new row at the end; `fromGrid`: added by the Down key in the grid.
    void appendRow(bool fromGrid);
    // Stores the OA name and the row as the boxes hold them, then `then`.
    void save(std::function<void()> then);
    // Work that changes the rows: its begin, and its end with what it came to.
    void beginWork();
    void endWork(const std::function<void()>& outcome = {});
    // True while rows are being read or stored.
    bool working() const { return m_work > 0; }
    // Ends the work under way after a store or delete that failed: the database's text, or, for a row
    // someone else deleted or changed, a word to the user and the table read again.
    void storeFailed(const QString& error);
    // Ends the work under way after a move: `then` once the row is current, or the failed store told.
    void afterMove(const QString& error, const std::function<void()>& then = {});
    // Shows what the rules said; true when they said nothing.
    bool tell(const MaintenanceStaff::Said& said);
    bool gridKeyPress(QKeyEvent* key);
    void whenSettled();

    std::unique_ptr<Ui::Tyhxxpz> ui;
    // The form's widgets, by their object names.
    QTableWidget* DBGrid1;
    QLineEdit* edt_bh; // code
    QLineEdit* edt_xm; // name
    QLineEdit* edt_gh; // staff number
    QLineEdit* edt_bz; // team
    QLineEdit* edt_zy; // trade
    QLineEdit* DBEdit1; // OA user name
    QPushButton* btn_zj;
    QPushButton* btn_xg;
    QPushButton* btn_sc;
    QPushButton* btn_bc;
    QPushButton* Button1;

    bool m_syncing = false;
    bool m_closed = false;
    bool m_closeAsked = false;   // the dialog closes once the work under way has ended
    bool m_gridAppended = false; // the new row was added from inside the grid
    int m_work = 0;              // work under way that reads or stores rows
    int m_oaTicket = 0;          // the OA box takes only the latest name asked for, unless typed into since
    MaintenanceStaff m_staff;
    BusyState m_busy;
};

} // namespace vek
