/*
 * Base widget for the defect report pages. bind() receives the page's boxes and styles them, and
 * eventFilter routes Enter in the staff-number, telephone and address boxes, offering other keys
 * to the subclass's pageKeyPress first. Enter in the staff-number box starts an asynchronous
 * reporter look-up, and the save button starts an asynchronous save. Both run between
 * m_busy.begin() and end(), which disable the save button meanwhile, and the busy callback emits
 * settled(). Subclasses add their own values through addPageValues before the save starts.
 */
#include "U_bq.h"

#include "platform/messagebox.h"
#include "widgets/errorbox.h"
#include "widgets/fonts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>

namespace vek {

namespace {

// Read-only information boxes: the tooltip's pale yellow behind blue text.
void markInformation(QLineEdit* box)
{
    box->setReadOnly(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, QColor(0, 102, 204)); // the system's hot-light blue
    box->setPalette(p);
}
} // namespace

TBQ_base::TBQ_base(TDataModule1& dm, defects::ReportKind kind, QWidget* parent)
    : QWidget(parent), m_report(dm), m_kind(kind), m_busy(this, [this] { Q_EMIT settled(); })
{
}

TBQ_base::~TBQ_base() = default;

void TBQ_base::bind(QLineEdit* gh, QLineEdit* xm, QLineEdit* bm, QLineEdit* dh, QLineEdit* dz, QPlainTextEdit* ms,
                    QPushButton* save, QWidget* afterAddress)
{
    edt_gh = gh;
    edt_xm = xm;
    edt_bm = bm;
    edt_dh = dh;
    edt_dz = dz;
    mm_ms = ms;
    btn_save = save;
    m_afterAddress = afterAddress;
    m_busy.setButtons({btn_save});
    // The pages share their look: 宋体 12 px on a fixed 652 × 439.
    setFont(songti(12));
    setFixedSize(652, 439);
    markInformation(edt_xm);
    markInformation(edt_bm);
    // Only these three boxes are filtered here; the name and department boxes are read-only, and
    // the description box moves focus with Tab instead of taking it as text.
    for (QWidget* w : {static_cast<QWidget*>(edt_gh), static_cast<QWidget*>(edt_dh), static_cast<QWidget*>(edt_dz)})
        w->installEventFilter(this);
    mm_ms->setTabChangesFocus(true);
    btn_save->setAutoDefault(false);
    // Like Enter in the staff-number box, the click runs inside atSlotBoundary, so errors from the
    // save are shown at this slot.
    connect(btn_save, &QPushButton::clicked, this, [this] { atSlotBoundary([this] { btn_saveClick(); }); });
}

bool TBQ_base::isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool TBQ_base::pageKeyPress(QObject*, QKeyEvent*)
{
    return false;
}

void TBQ_base::addPageValues(defects::DefectReportForm&) const {}

bool TBQ_base::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isEnter(key))
        return pageKeyPress(watched, key) || QWidget::eventFilter(watched, event);
    if (watched == edt_gh) {
        atSlotBoundary([this] { edt_ghEnter(); });
        return true;
    }
    if (watched == edt_dh) {
        edt_dz->setFocus();
        return true;
    }
    if (watched == edt_dz) {
        m_afterAddress->setFocus();
        return true;
    }
    // Enter in any other filtered box, such as one belonging to the page itself, reaches the
    // page's handler.
    return pageKeyPress(watched, key) || QWidget::eventFilter(watched, event);
}

void TBQ_base::edt_ghEnter()
{
    // While a look-up or save is under way, Enter does nothing; it does not queue a second
    // request.
    if (busy())
        return;
    m_busy.begin();
    m_report.lookUpLater(edt_gh->text(), this, [this](const defects::DefectReport::Reporter& r) {
        m_busy.end([&] {
            if (r.status == defects::DefectReport::Reporter::Status::Failed) {
                // The focus stays in the staff-number box.
                showDefaultError(r.error);
                return;
            }
            // An unknown number leaves the boxes as an earlier look-up filled them.
            if (r.status == defects::DefectReport::Reporter::Status::Found) {
                edt_xm->setText(r.name);
                edt_bm->setText(r.department);
            }
            // On to the telephone, unless the user has gone elsewhere meanwhile.
            if (focusWidget() == edt_gh)
                edt_dh->setFocus();
        });
    });
}

void TBQ_base::btn_saveClick()
{
    if (busy())
        return;
    // Only the name shown in its box goes into the report. The staff number and department are not
    // sent, so a report saved without a successful look-up carries whatever the name box holds.
    defects::DefectReportForm report;
    report.kind = m_kind;
    report.reporterName = edt_xm->text();
    report.tel = edt_dh->text();
    report.address = edt_dz->text();
    report.description = mm_ms->toPlainText();
    // The page's own values are added after the shared ones, so an override could also replace
    // them.
    addPageValues(report);
    m_busy.begin();
    m_report.saveLater(report, this, [this](const defects::DefectReport::Result& r) {
        m_busy.end([&] {
            platform::tip(r.message);
            // Only a saved report clears the boxes. Any other status leaves the user's input in
            // place, and the message is shown as a tip either way. The staff number and department
            // boxes are never cleared here.
            if (r.status != defects::DefectReport::Result::Status::Saved)
                return;
            edt_xm->clear();
            edt_dh->clear();
            edt_dz->clear();
            mm_ms->clear();
        });
    });
}

} // namespace vek
