#pragma once

#include "defects/U_bq.h"

#include <memory>

namespace Ui {
class TBQ_MIS;
}

namespace vek {

// The MIS (computer) defect report page: the shared report plus the brand/model and the operating
// system of the computer.
class TBQ_MIS final : public TBQ_base {
    Q_OBJECT
public:
    explicit TBQ_MIS(TDataModule1& dm, QWidget* parent = nullptr);
    ~TBQ_MIS() override;

    // What the report stores: the model typed or chosen ("" for the placeholder), the system's caption
    // ("" when none is chosen).
    QString computerType() const;
    QString operatingSystem() const;

protected:
    void addPageValues(defects::DefectReportForm& report) const override;
    bool pageKeyPress(QObject* watched, QKeyEvent* key) override;

private:
    // The brand/model box cbb_ppxh, the system group rdg_xt and its buttons grp_xt (the six systems,
    // in the order of their ids 0..5).
    std::unique_ptr<Ui::TBQ_MIS> ui;
};

} // namespace vek
