#pragma once

#include "core/defectreport.h"
#include "widgets/busy.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QKeyEvent;

namespace vek {

class TDataModule1;

// What the defect report pages share: the reporter look-up, the report and the clearing after a saved
// report; the rules (the look-up, the validation, the row in reportbugs) are the core's
// (defects::DefectReport). A page builds its own layout, hands its boxes to bind(), says which kind of
// report it files and adds the values of boxes of its own. The statements run on the data module's
// worker: while they are under way "保 存" is disabled (a second click or Enter does nothing) and the
// page shows the busy cursor.
class TBQ_base : public QWidget {
    Q_OBJECT
public:
    ~TBQ_base() override;

    // True while the page's statements are under way.
    bool busy() const { return m_busy.busy(); }

Q_SIGNALS:
    // The look-up or the report under way has ended and the page shows its outcome.
    void settled();

protected:
    TBQ_base(TDataModule1& dm, defects::ReportKind kind, QWidget* parent);

    // Wires the boxes the page's layout made; `afterAddress` is where Enter in the address box leads.
    void bind(QLineEdit* gh, QLineEdit* xm, QLineEdit* bm, QLineEdit* dh, QLineEdit* dz, QPlainTextEdit* ms,
              QPushButton* save, QWidget* afterAddress);

    // Adds what the page's own boxes hold to the report being saved.
    virtual void addPageValues(defects::DefectReportForm& report) const;
    // Enter in a box of the page's own beyond the shared ones; true when handled.
    virtual bool pageKeyPress(QObject* watched, QKeyEvent* key);

    bool eventFilter(QObject* watched, QEvent* event) override;

    static bool isEnter(const QKeyEvent* key);

private:
    // Enter in edt_gh: fills name and department from the directory, then moves on to the telephone.
    void edt_ghEnter();
    void btn_saveClick();

    // The page's boxes, as bind() received them; their object names are the members' names.
    QLineEdit* edt_gh = nullptr; // reporter's staff number
    QLineEdit* edt_xm = nullptr; // reporter's name (looked up, read-only)
    QLineEdit* edt_bm = nullptr; // reporter's department (looked up, read-only)
    QLineEdit* edt_dh = nullptr; // telephone
    QLineEdit* edt_dz = nullptr; // address
    QPlainTextEdit* mm_ms = nullptr; // fault description
    QPushButton* btn_save = nullptr;
    QWidget* m_afterAddress = nullptr;
    defects::DefectReport m_report;
    defects::ReportKind m_kind;
    BusyState m_busy;
};

} // namespace vek
