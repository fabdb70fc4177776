#pragma once

#include "core/maintenancestaff.h"

#include <QDialog>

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
class Tyhxxpz final : public QDialog {
    Q_OBJECT
public:
    explicit Tyhxxpz(TDataModule1& dm, QWidget* parent = nullptr);
    ~Tyhxxpz() override;

    // The grid's columns: field and title.
    static QStringList gridFields();

    void FormShow();
    void FormClose();
    void btn_zjClick();
    void btn_xgClick();
    void btn_scClick();
    void btn_bcClick();
    void Button1Click();
    void ADOTable1AfterScroll();

    // The rows and their rules, for a look at the current row's state.
    MaintenanceStaff& staff() { return m_staff; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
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
    // A store or delete that failed: the database's text, or, for a row someone else deleted or changed,
    // a word to the user and the table read again.
    void reportStoreError(const VekError& e);
    // Shows what the rules said; true when they said nothing.
    bool tell(const MaintenanceStaff::Said& said);
    bool gridKeyPress(QKeyEvent* key);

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
    bool m_gridAppended = false; // the new row was added from inside the grid
    MaintenanceStaff m_staff;
};

} // namespace vek
