/*
 * The MIS page adds a brand/model combo box and a group of six operating-system buttons to the
 * shared report. addPageValues copies both choices into the form, and Enter in the combo box or
 * its line edit moves focus to the description.
 */
#include "U_bq_mis.h"

#include "ui_U_bq_mis.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace vek {

TBQ_MIS::TBQ_MIS(TDataModule1& dm, QWidget* parent)
    : TBQ_base(dm, defects::ReportKind::Mis, parent), ui(std::make_unique<Ui::TBQ_MIS>())
{
    ui->setupUi(this);
    const QList<QAbstractButton*> systems{ui->rb_xt0, ui->rb_xt1, ui->rb_xt2, ui->rb_xt3, ui->rb_xt4, ui->rb_xt5};
    for (int i = 0; i < systems.size(); ++i)
        ui->grp_xt->setId(systems[i], i);
    // Like a radio group, the systems are one tab stop: the chosen one.
    connect(ui->grp_xt, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // The checked button takes tab focus and the others take only click focus, so Tab stops
        // once in the group.
        ui->grp_xt->button(id)->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    for (QAbstractButton* b : systems)
        b->setFocusPolicy(Qt::ClickFocus);
    // The check comes after the connection, so the toggled handler gives this default button its
    // tab focus.
    ui->rb_xt2->setChecked(true); // WindowsXP
    ui->cbb_ppxh->setCurrentIndex(0);
    bind(ui->edt_gh, ui->edt_xm, ui->edt_bm, ui->edt_dh, ui->edt_dz, ui->mm_ms, ui->btn_save, ui->cbb_ppxh);
    ui->cbb_ppxh->installEventFilter(this);
    // An editable combo box receives keys in its line edit, so both are filtered.
    ui->cbb_ppxh->lineEdit()->installEventFilter(this);
}

TBQ_MIS::~TBQ_MIS() = default;

QString TBQ_MIS::computerType() const
{
    const QString text = ui->cbb_ppxh->currentText();
    // Item 0 is the placeholder. Leaving it unchanged stores an empty type, and so does typed text
    // that equals it.
    return text == ui->cbb_ppxh->itemText(0) ? QString() : text;
}

QString TBQ_MIS::operatingSystem() const
{
    const QAbstractButton* chosen = ui->grp_xt->checkedButton();
    return chosen ? chosen->text() : QString();
}

void TBQ_MIS::addPageValues(defects::DefectReportForm& report) const
{
    report.computerType = computerType();
    report.operatingSystem = operatingSystem();
}

bool TBQ_MIS::pageKeyPress(QObject* watched, QKeyEvent* key)
{
    if ((watched == ui->cbb_ppxh || watched == ui->cbb_ppxh->lineEdit()) && isEnter(key)) {
        ui->mm_ms->setFocus();
        return true;
    }
    return false;
}

} // namespace vek
