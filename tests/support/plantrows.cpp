/*
 * Writes the shared plant fixtures through TestWorld::sql, one script per database role. The
 * address-book writers pass their rows through a sort by code, so rows a suite adds land in code
 * order among the built-in ones. Doubled quotes are SQL escapes: names and staff numbers carrying
 * an apostrophe arrive in the tables with a single one.
 */
#include "plantrows.h"

#include <algorithm>

namespace {

// The code a row of values starts with ('code',...): its first quoted text.
QString codeOf(const QString& values)
{
    // Split at single quotes, section 1 is the text between the first and second quote. For
    // "'4083020107','李''四',..." that is 4083020107.
    return values.section(QLatin1Char('\''), 1, 1);
}

// Inserts the rows (values as SQL text, the code first) in the order of their codes.
void insertByCode(const TestWorld& w, const QString& insert, QStringList rows)
{
    // Codes compare as strings, so a prefix sorts before whatever extends it: 20 < 2001 < 200101 <
    // 20010101 < 2002 < 30. That puts each department ahead of its members. stable_sort keeps rows
    // with equal codes in the order given.
    std::stable_sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) { return codeOf(a) < codeOf(b); });
    QStringList statements;
    for (const QString& values : rows)
        statements << insert + QStringLiteral(" values(") + values + QLatin1Char(')');
    w.sql(QStringLiteral("vek"), statements.join(QLatin1Char(';')));
}

} // namespace

void writeMaintenanceDepartment(const TestWorld& w, const QStringList& moreAddressRows)
{
    // These rows go into the hr database. The record for 0109 has a bmm that no table_zd row
    // carries.
    w.sql(QStringLiteral("hr"), QStringLiteral(
        "insert into table_zd(code,name,rycode) values('4083','检修部',null);"
        "insert into table_zd(code,name,rycode) values('40830201','检修一班',null);"
        "insert into table_zd(code,name,rycode) values('4083020107','李''四','07''1');"
        "insert into table_zd(code,name,rycode) values('4083020108','周七','0108');"
        "insert into table_person(rycode,ryname,bmm) values('07''1','李''四','4083020107');"
        "insert into table_person(rycode,ryname,bmm) values('0108','周七','4083020108');"
        "insert into table_person(rycode,ryname,bmm) values('0109','王九','4083020109')"));
    w.sql(QStringLiteral("vek"), QStringLiteral(
        "insert into tbl_jxry(code,name,password,vekyhm) values('KPTA1','一值甲','p''w','KPTA1');"
        "insert into tbl_jxry(code,name,vekyhm,zy,bz) values('4083020107','李''四','07''1','汽机','检修一班')"));
    // The built-in rows and the caller's rows are merged before sorting, so an extra row can fall
    // between built-in ones.
    insertByCode(w, QStringLiteral("insert into tbl_dzb(code,name,vekyhm,oayhm)"),
                 QStringList{QStringLiteral("'4083','检修部',null,null"),
                             QStringLiteral("'4083020107','李''四','07''1','oa.li'"),
                             QStringLiteral("'4083020108','周七','0108','oa.zhou'")}
                     + moreAddressRows);
}

void writePasswordUsers(const TestWorld& w)
{
    w.sql(QStringLiteral("hr"), QStringLiteral(
        "insert into table_zd(code,name,rycode,password) values('2001','运行部',null,null);"
        "insert into table_zd(code,name,rycode,password) values('20010101','张三','10231','旧 ''pw');"
        "insert into table_zd(code,name,rycode,password) values('20010102','李四','10232','1234')"));
}

void writePasswordUsersAddresses(const TestWorld& w, const QString& lastChange)
{
    // arg() splices lastChange in unquoted, so it has to be a whole SQL expression, such as the
    // quoted default timestamp or null.
    w.sql(QStringLiteral("vek"), QStringLiteral(
        "insert into tbl_dzb(code,name,vekyhm,zhxgklsj) values('20010101','张三','10231',%1);"
        "insert into tbl_dzb(code,name,vekyhm,zhxgklsj) values('20010102','李四','10232',null)").arg(lastChange));
}

void writeEliminationPlant(const TestWorld& w)
{
    // These directory rows go into the vek database's table_zd, not the hr database used by
    // writeMaintenanceDepartment.
    w.sql(QStringLiteral("vek"), QStringLiteral(
        "insert into table_zd(code,name,rycode) values('4083','设备部',null);"
        "insert into table_zd(code,name,rycode) values('40830201','检修一班',null);"
        "insert into table_zd(code,name,rycode) values('4083020107','李''四','07''1');"
        "insert into tbl_dzb(code,name,vekyhm,zxip,rylb) values('9002','值长二','KPTA2','127.0.0.1','J')"));
    // In the first defect every text value with an apostrophe is escaped by doubling, and its
    // equipment code also holds a %.
    w.sql(QStringLiteral("equip"), QStringLiteral(
        "insert into t_equip_flaw(f_code,f_state,EQUIP_CODE,F_CALL_TIME,F_EQUIP_LEVEL,F_DETAIL_EXTEND,F_FIND_MAN,"
        "F_FIND_TEAM,F_CALL_MAN,F_CALL_TEAM,sbdm) values('F''02',20,'1A''02%','2026-03-17 22:10:00','给水泵''B''',"
        "'振动大','李四','运行一值','王五','运行部','02AB001');"
        "insert into t_equip_flaw(f_code,f_state,EQUIP_CODE,F_CALL_TIME,F_EQUIP_LEVEL,sbdm) "
        "values('FAB',20,'QX-AB','2026-03-16 10:00:00','送风机','ABEF001');"
        "insert into t_equip_flaw(f_code,f_state,EQUIP_CODE,F_CALL_TIME,F_EQUIP_LEVEL,sbdm,f_handle_man) "
        "values('F70',70,'QX-70','2026-03-15 08:00:00','凝结泵','02X','周七')"));
}

void writeAddressBook(const TestWorld& w, const QStringList& moreRows)
{
    // zxip is '' for most rows and '   ' for the blank address. moreRows are sorted in among these
    // by code.
    insertByCode(w, QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip)"),
                 QStringList{QStringLiteral("'20','厂部',null,''"),
                             QStringLiteral("'2001','运行部',null,''"),
                             QStringLiteral("'200101','集控一值','',''"),
                             QStringLiteral("'20010101','张三','10231','127.0.0.1'"),
                             QStringLiteral("'20010102','李四','10232',''"),
                             QStringLiteral("'20010103','临时工','','127.0.0.1'"),
                             QStringLiteral("'2002','检修部',null,''"),
                             QStringLiteral("'200201','电气班','',''"),
                             QStringLiteral("'20020101','王五','10301','   '"),
                             QStringLiteral("'30','外单位',null,''")}
                     + moreRows);
}
