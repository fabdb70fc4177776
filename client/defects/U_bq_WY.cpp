/*
 * The property page builds its layout from its .ui form and binds its boxes, so that Enter in the
 * address box leads to the fault description.
 */
#include "U_bq_WY.h"

#include "ui_U_bq_WY.h"

namespace vek {

TBQ_WY::TBQ_WY(TDataModule1& dm, QWidget* parent)
    : TBQ_base(dm, defects::ReportKind::Property, parent), ui(std::make_unique<Ui::TBQ_WY>())
{
    ui->setupUi(this);
    bind(ui->edt_gh, ui->edt_xm, ui->edt_bm, ui->edt_dh, ui->edt_dz, ui->mm_ms, ui->btn_save, ui->mm_ms);
}

TBQ_WY::~TBQ_WY() = default;

} // namespace vek
