#pragma once

// Fixture rows that the suites of the core and those of the pages both write: the same people and
// departments of one plant, written by one function. Each suite adds the rows only it needs.
#include "testworld.h"

#include <QStringList>

// 检修部 4083 with its team 检修一班 40830201 in the personnel directory: 李'四 (4083020107, staff
// number 07'1) and 周七 (4083020108, 0108) with their records, and a record of 王九 (0109) without a
// directory row. Configured in tbl_jxry: the shift account KPTA1 (password p'w) and 李'四 (汽机,
// 检修一班). In the address book 检修部 and the two people with their OA names oa.li and oa.zhou, and
// `moreAddressRows` (values of code,name,vekyhm,oayhm as SQL text), all in the order of their codes.
void writeMaintenanceDepartment(const TestWorld& w, const QStringList& moreAddressRows = {});

// 运行部 2001 in the personnel directory with 张三 (20010101, staff number 10231, password "旧 'pw") and
// 李四 (20010102, 10232, "1234").
void writePasswordUsers(const TestWorld& w);
// Their address-book rows: 张三's last password change at `lastChange` (an SQL expression), 李四's none.
void writePasswordUsersAddresses(const TestWorld& w,
                                 const QString& lastChange = QStringLiteral("'2026-01-05 08:00:00.000'"));

// The eliminator 李'四 (07'1) of 设备部 4083's team 检修一班 in the main catalog's directory, the shift
// account KPTA2 (category 'J', ending in 2) online at 127.0.0.1, and three defects in the equipment
// database: F'02 (waiting, unit 02, every detail quoted), FAB (waiting, its equipment code names no
// unit) and F70 (already eliminated by 周七).
void writeEliminationPlant(const TestWorld& w);

// 厂部 20 with 运行部 2001 (集控一值 200101: 张三 10231 online at 127.0.0.1, 李四 10232 offline, 临时工
// online without a login name) and 检修部 2002 (电气班 200201: 王五 10301, blank address), and 外单位 30;
// with `moreRows` (values of code,name,vekyhm,zxip as SQL text), all in the order of their codes, a
// department before what is filed under it.
void writeAddressBook(const TestWorld& w, const QStringList& moreRows = {});
