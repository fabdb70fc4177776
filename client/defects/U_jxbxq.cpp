#include "U_jxbxq.h"

#include "core/db/sqltext.h"
#include "core/db/vekerror.h"
#include "platform/messagebox.h"
#include "platform/system.h"
#include "core/U_datamodule.h"
#include "core/clock.h"
#include "core/noticewriter.h"
#include "widgets/errorbox.h"
#include "ui_U_jxbxq.h"
#include "widgets/fonts.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace vek {

namespace {

QString literalLine(const QString& value, const QString& end = QStringLiteral(","))
{
    return db::sqlLiteral(value) + end;
}
} // namespace

Tjxbxq::Tjxbxq(TDataModule1& dm, QWidget* parent)
    : QDialog(parent), qry_sbgl(&dm.ADOConnectionJXB), qry_jxb(&dm.ADOConnectionJXB),
      qry_ry(&dm.ADOConnection1), Query1(&dm.ADOConnection1),
      qry_tmp(&dm.ADOConnection1), ui(std::make_unique<Ui::Tjxbxq>()), m_dm(dm)
{
    ui->setupUi(this);
    setFont(songti(12));
    setFixedSize(598, 434);
    // A fixed single-border window with system menu and minimise button when shown on its own.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    QPalette red = ui->RzGroupBox1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui->RzGroupBox1->setPalette(red);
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
    if (!event->spontaneous())
        FormShow();
}

bool Tjxbxq::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edt_xqr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui->edt_xqsm->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tjxbxq::FormShow()
{
    const QList<QPair<QLineEdit*, QString>> boxes{
        {ui->RzDBEdit1, QStringLiteral("EQUIP_CODE")},      {ui->RzDBEdit2, QStringLiteral("F_CALL_TIME")},
        {ui->RzDBEdit3, QStringLiteral("F_EQUIP_LEVEL")},   {ui->RzDBEdit6, QStringLiteral("F_DETAIL_EXTEND")},
        {ui->RzDBEdit7, QStringLiteral("F_FIND_MAN")},      {ui->RzDBEdit10, QStringLiteral("F_FIND_TEAM")},
        {ui->RzDBEdit8, QStringLiteral("F_CALL_MAN")},      {ui->RzDBEdit11, QStringLiteral("F_CALL_TEAM")}};
    m_defect = Defect();
    for (const auto& [box, column] : boxes)
        box->clear();
    try {
        qry_sbgl.close();
        qry_sbgl.clear();
        qry_sbgl.add(QStringLiteral("select * from t_equip_flaw "));
        qry_sbgl.add(QStringLiteral(" where f_code = ") + db::sqlLiteral(flaw_code));
        qry_sbgl.add(QStringLiteral(" and f_state=20"));
        qry_sbgl.open();
        if (qry_sbgl.isEmpty()) {
            ui->Button1->setEnabled(false);
            return;
        }
        for (const auto& [box, column] : boxes)
            box->setText(qry_sbgl.asString(column));
        m_defect.equipCode = qry_sbgl.asString(QStringLiteral("EQUIP_CODE"));
        m_defect.callTime = qry_sbgl.asString(QStringLiteral("F_CALL_TIME"));
        m_defect.equipLevel = qry_sbgl.asString(QStringLiteral("F_EQUIP_LEVEL"));
        m_defect.hasSbdm = qry_sbgl.hasField(QStringLiteral("sbdm"));
        if (m_defect.hasSbdm)
            m_defect.sbdm = qry_sbgl.asString(QStringLiteral("sbdm"));
    } catch (const VekError& e) {
        showDefaultError(e.message());
    }
}

void Tjxbxq::Button1Click()
{
    const QString staff = ui->edt_xqr->text();
    const QString note = ui->edt_xqsm->text();
    if (staff.isEmpty() || note.isEmpty()) {
        platform::tip(QStringLiteral("消缺人及消缺说明不能为空！"));
        return;
    }
    try {
        qry_ry.close();
        qry_ry.clear();
        qry_ry.add(QStringLiteral("select code,name,rycode,(select name from table_zd where code = "
                                  "substring(tt.code,1,len(tt.code)-2)) as bz from table_zd tt where rycode = ") +
                   db::sqlLiteral(staff));
        qry_ry.open();
    } catch (const VekError& e) {
        showDefaultError(e.message());
        return;
    }
    if (qry_ry.isEmpty()) {
        platform::tip(QStringLiteral("人员信息不正确！"));
        return;
    }
    if (!closeDefect(qry_ry.asString(QStringLiteral("name")), qry_ry.asString(QStringLiteral("bz"))))
        return;
    if (!m_defect.hasSbdm) {
        platform::tip(QStringLiteral("消缺失败！"));
        return;
    }
    if (!requestAcceptance())
        return;
    platform::tip(QStringLiteral("消缺成功！"));
}

bool Tjxbxq::closeDefect(const QString& eliminator, const QString& team)
{
    qry_jxb.close();
    qry_jxb.clear();
    qry_jxb.add(QStringLiteral("update t_equip_flaw set "));
    qry_jxb.add(QStringLiteral("f_handle_man=") + literalLine(eliminator));
    qry_jxb.add(QStringLiteral("f_handle_detail=") + literalLine(ui->edt_xqsm->text()));
    qry_jxb.add(QStringLiteral("f_handle_time=sysdate,"));
    qry_jxb.add(QStringLiteral("f_state=70,"));
    qry_jxb.add(QStringLiteral("f_handle_result='1',"));
    qry_jxb.add(QStringLiteral("f_handle_team=") + db::sqlLiteral(team));
    qry_jxb.add(QStringLiteral(" where f_code = ") + db::sqlLiteral(flaw_code));
    qry_jxb.add(QStringLiteral(" and f_state=20"));
    try {
        qry_jxb.execute();
    } catch (const VekError&) {
        platform::tip(QStringLiteral("消缺失败！"));
        return false;
    }
    // The defect no longer waits (an earlier click, or someone else closed it meanwhile): there is
    // nothing to accept, and no second request is stored. The user is told where it stands.
    if (qry_jxb.rowsAffected() == 0) {
        platform::tip(noLongerWaiting());
        return false;
    }
    return true;
}

QString Tjxbxq::noLongerWaiting()
{
    QString state, man;
    try {
        qry_jxb.close();
        qry_jxb.clear();
        qry_jxb.add(QStringLiteral("select f_state,f_handle_man from t_equip_flaw "));
        qry_jxb.add(QStringLiteral(" where f_code = ") + db::sqlLiteral(flaw_code));
        qry_jxb.open();
        if (!qry_jxb.isEmpty()) {
            state = qry_jxb.asString(QStringLiteral("f_state"));
            man = qry_jxb.asString(QStringLiteral("f_handle_man"));
        }
    } catch (const VekError&) {
        state.clear();
    }
    if (state == QLatin1String("70"))
        return man.isEmpty() ? QStringLiteral("该缺陷已经消除，不能重复消缺！")
                             : QStringLiteral("该缺陷已由%1消除，不能重复消缺！").arg(man);
    return QStringLiteral("该缺陷已不是待消缺状态，未作处理！");
}

bool Tjxbxq::requestAcceptance()
{
    // The first two characters of the equipment code name the unit; its shift account ends in that
    // number. Anything that goes wrong here leaves the defect closed without a request.
    bool numeric = false;
    const int unit = m_defect.sbdm.left(2).toInt(&numeric, 10);
    if (!numeric)
        return true;
    const QString number = QString::number(unit);

    QString name, login, address;
    try {
        Query1.close();
        Query1.clear();
        Query1.add(QStringLiteral("SELECT * FROM tbl_dzb WHERE (rylb = 'J') AND (SUBSTRING(vekyhm, LEN(vekyhm), 1) = ") +
                   db::sqlLiteral(number) + QStringLiteral(") "));
        Query1.open();
        if (!Query1.isEmpty()) {
            name = Query1.asString(QStringLiteral("name"));
            login = Query1.asString(QStringLiteral("vekyhm"));
            address = Query1.asString(QStringLiteral("zxip"));
        }
    } catch (const VekError&) {
        return true;
    }

    const QString id = platform::newGuid();
    if (id.isEmpty()) {
        platform::tip(QStringLiteral("创建GUID失败，请重试！"));
        return false;
    }

    const rryxx& user = m_dm.cur_user;
    const QDateTime now = clock::now();
    notices::Acceptance request;
    request.equipCode = m_defect.equipCode;
    request.equipLevel = m_defect.equipLevel;
    request.callTime = m_defect.callTime;
    request.sent = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    request.today = now.toString(QStringLiteral("yyyy-MM-dd"));
    request.senderName = user.cur_xm;
    request.senderLogin = user.cur_yhm;
    request.recipientName = name;
    request.recipientLogin = login;
    qry_tmp.close();
    qry_tmp.setLines(notices::NoticeWriter::insertLines(notices::NoticeWriter::acceptanceRow(id, request),
                                                        notices::NoticeWriter::End::Bare));
    try {
        qry_tmp.execute();
    } catch (const VekError&) {
        return true;
    }

    if (!address.isEmpty()) {
        try {
            IdUDPClient.send(address, m_dm.settings().port, notices::NoticeWriter::acceptanceDatagram(m_defect.equipLevel));
        } catch (const VekError&) {
            // The notice is stored; the pop-up is lost.
        }
    }
    return true;
}

} // namespace vek
