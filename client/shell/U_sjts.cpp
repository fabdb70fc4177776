#include "U_sjts.h"

#include "core/U_datamodule.h"
#include "ui_U_sjts.h"
#include "vekapplication.h"
#include "core/version.h"
#include "shell/handover.h"
#include "widgets/errorbox.h"
#include "widgets/fonts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

namespace vek {

Tsjts::Tsjts(TDataModule1& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::Tsjts>()), m_dm(dm)
{
    ui->setupUi(this);
    setFont(songti(12));
    ui->Label2->setFont(songti(13, true));
    ui->Label1->setFont(songti(16, true));
    QPalette red = ui->Label1->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 128));
    ui->Label1->setPalette(red);
    setFixedSize(321, 153);
    // In the middle of the work area, frame included, as the login and the main window.
    centreOnScreen(this);
    setModal(true);
    connect(ui->button1, &QPushButton::clicked, this, &Tsjts::Button1Click);
}

Tsjts::~Tsjts() = default;

void Tsjts::Button1Click()
{
    // When the updater cannot be started the user has been told; the prompt closes so that the client
    // stays usable (it is not shown again in this process).
    if (!upgradeHandover(m_dm))
        done(QDialog::Rejected);
}

void Tsjts::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tsjts::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void VersionCheck::tick()
{
    if (m_checking)
        return;
    m_checking = true;
    TDataModule1& dm = m_dm;
    m_dm.worker().run<bool>(&m_alive, [&dm] { return dm.checksoftver(); }, [this](db::Outcome<bool> newer) {
        m_checking = false;
        if (!newer.ok())
            return showDefaultError(newer.error);
        checked(*newer.value);
    });
}

void VersionCheck::checked(bool newer)
{
    if (!newer || m_prompt)
        return;
    auto* prompt = new Tsjts(m_dm);
    if (VekApplication* app = VekApplication::instance())
        app->own(prompt);
    m_prompt = prompt;
    // Modal to the whole client, but without an event loop of its own: the check must go on every ten
    // minutes while it stays open.
    prompt->show();
}

} // namespace vek
