/*
 * Builds the notice fixture on a UDP socket that receives whatever the data module sends, because
 * the socket's port becomes the settings' notice port. The address book and the notices go into
 * the vek database in one script, with the defect row built from the constructor's arguments. The
 * current user is set by name and login name only.
 */
#include "noticeuser.h"

#include "core/U_datamodule.h"
#include "platform/system.h"

NoticeUser::NoticeUser(const QString& defectSubject, const QString& defectCode)
{
    // Port 0 lets the system choose. localPort() further down reads the chosen port, so the bind
    // has to come first.
    inbox.bind(QHostAddress::LocalHost, 0);
    // With an empty code the insert leaves out the bz column instead of writing an empty string
    // into it. Either way the subject is spliced into the SQL text as given.
    const QString defect =
        defectCode.isEmpty()
            ? QStringLiteral("insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{4}','缺陷','通知','%1','王五','10301','张三','10231','2026-12-04','2026-12-04','否');")
                  .arg(defectSubject)
            : QStringLiteral("insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy,bz) values('{4}','缺陷','通知','%1','王五','10301','张三','10231','2026-12-04','2026-12-04','否','%2');")
                  .arg(defectSubject, defectCode);
    w.sql(QStringLiteral("vek"), QStringLiteral(
        "insert into tbl_dzb(code,name,vekyhm,zxip,oayhm) values('20010101','张三','10231','','zhangsan');"
        "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010102','李四','10232','127.0.0.1');"
        "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{1}','消息','通知','一','李四','10232','张三','10231','2026-12-01','2026-12-01','否');"
        "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{2}','消息','通知','二','李四','10232','张三','10231','2026-12-02','2026-12-02','是');"
        "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{3}','OA','通知','三','OA系统','oa','张三','zhangsan','2026-12-03','2026-12-03','否');")
        + defect + QStringLiteral(
        "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{5}','消息','通知','五','李四','10232','李四','10232','2026-12-05','2026-12-05','否')"));
    vek::Settings s = w.settings();
    s.port = inbox.localPort();
    s.updateHost = QStringLiteral("127.0.0.1");
    dm = std::make_unique<vek::TDataModule1>(s, w.workstation());
    dm->cur_user.cur_xm = QStringLiteral("张三");
    dm->cur_user.cur_yhm = QStringLiteral("10231");
}

NoticeUser::~NoticeUser()
{
    w.workstation()->setGuidSource({});
}
