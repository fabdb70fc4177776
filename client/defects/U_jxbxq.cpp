/*
 * A dialog that loads one waiting defect by flaw_code each time the program shows it, and then
 * eliminates that defect using the eliminator's number and note. Both steps run through m_busy:
 * begin() disables Button1, end() shows the outcome, and the busy callback then carries out any
 * close requested meanwhile and emits settled(). reject() puts off any close while busy by setting
 * m_closeAsked, which that callback uses up.
 */
#include "U_jxbxq.h"

#include "platform/messagebox.h"
#include "ui_U_jxbxq.h"
#include "widgets/errorbox.h"
#include "widgets/fonts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace vek {

Tjxbxq::Tjxbxq(TDataModule1& dm, QWidget* parent)
    : QDialog(parent), m_elimination(dm), ui(std::make_unique<Ui::Tjxbxq>()), m_busy(this, [this] {
          // The flag is cleared before close(), so one request closes the dialog only once.
          if (m_closeAsked) {
              m_closeAsked = false;
              close();
          }
          Q_EMIT settled();
      })
{
    ui->setupUi(this);
    m_busy.setButtons({ui->Button1});
    setFont(songti(12));
    setFixedSize(598, 434);
    // A fixed single-border window with system menu and minimise button when shown on its own.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    QPalette red = ui->RzGroupBox1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui->RzGroupBox1->setPalette(red);
    // The group box's palette passes to its children, so Label0 is given back the window's usual
    // text colour.
    QPalette plain = ui->Label0->palette(); // only the caption is red
    plain.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    ui->Label0->setPalette(plain);
    for (QLineEdit* box : {ui->RzDBEdit1, ui->RzDBEdit2, ui->RzDBEdit3, ui->RzDBEdit6, ui->RzDBEdit7, ui->RzDBEdit10, ui->RzDBEdit8, ui->RzDBEdit11})
        box->setReadOnly(true);

    ui->edt_xqr->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &Tjxbxq::Button1Click);
}

Tjxbxq::~Tjxbxq() = default;

void Tjxbxq::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only shows made by the program reload the defect; a spontaneous show, such as restoring from
    // minimised, keeps what is on screen.
    if (!event->spontaneous()) {
        // Each new show starts with no close pending.
        m_closeAsked = false;
        FormShow();
    }
}

void Tjxbxq::reject()
{
    // While busy, a close by Escape, the close box or close() is only recorded, and it happens
    // when the work ends.
    if (busy()) {
        m_closeAsked = true;
        return;
    }
    QDialog::reject();
}

bool Tjxbxq::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edt_xqr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the staff-number box only moves on to the note; it never starts the
            // elimination.
            ui->edt_xqsm->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tjxbxq::FormShow()
{
    // Each box is paired with the WaitingDefect member it shows, so one list serves both for
    // clearing and for filling.
    const QList<QPair<QLineEdit*, QString defects::WaitingDefect::*>> boxes{
        {ui->RzDBEdit1, &defects::WaitingDefect::equipCode},  {ui->RzDBEdit2, &defects::WaitingDefect::callTime},
        {ui->RzDBEdit3, &defects::WaitingDefect::equipLevel}, {ui->RzDBEdit6, &defects::WaitingDefect::detail},
        {ui->RzDBEdit7, &defects::WaitingDefect::findMan},    {ui->RzDBEdit10, &defects::WaitingDefect::findTeam},
        {ui->RzDBEdit8, &defects::WaitingDefect::callMan},    {ui->RzDBEdit11, &defects::WaitingDefect::callTeam}};
    // The defect and the boxes are emptied before the load, so a failed or not-waiting load shows
    // nothing from an earlier defect.
    m_defect = defects::WaitingDefect();
    for (const auto& [box, field] : boxes)
        box->clear();
    m_busy.begin();
    m_elimination.loadLater(flaw_code, this, [this, boxes](const defects::Elimination::Loaded& loaded) {
        m_busy.end([&] {
            switch (loaded.status) {
            case defects::Elimination::Loaded::Status::Failed:
                showDefaultError(loaded.error);
                return;
            case defects::Elimination::Loaded::Status::NotWaiting:
                // A defect no longer awaiting elimination is left with empty boxes and Button1
                // disabled.
                ui->Button1->setEnabled(false);
                return;
            case defects::Elimination::Loaded::Status::Waiting:
                break;
            }
            m_defect = loaded.defect;
            for (const auto& [box, field] : boxes)
                box->setText(m_defect.*field);
        });
    });
}

void Tjxbxq::Button1Click()
{
    if (busy())
        return;
    m_busy.begin();
    // m_defect is the defect as it was loaded when the form was shown; after a failed or
    // not-waiting load it is the empty default.
    m_elimination.eliminateLater(flaw_code, m_defect, ui->edt_xqr->text(), ui->edt_xqsm->text(), this,
                                 [this](const defects::Elimination::Result& r) {
                                     m_busy.end([&] {
                                         // A failure goes to the shared error box, and any other
                                         // status shows r.message as a tip; the form stays open
                                         // and keeps its inputs.
                                         if (r.status == defects::Elimination::Result::Status::Failed)
                                             showDefaultError(r.error);
                                         else
                                             platform::tip(r.message);
                                     });
                                 });
}

} // namespace vek
