#pragma once

// The user whose notices the notice book and the browser list, for the suites of both.
#include "testworld.h"

#include <QUdpSocket>

#include <memory>

namespace vek {
class TDataModule1;
}

// 张三 (10231, OA name zhangsan), logged in, and 李四 (10232) online at this machine, where `inbox`
// receives what is sent to him. 张三 has notices from 李四 ("一" unread, "二" read), from the OA system
// under his OA name ("三") and from the defect system's 王五 (10301, not in the address book) with the
// subject and the defect code (bz; none when empty) given; "五" is 李四's own.
struct NoticeUser {
    TestWorld w;
    QUdpSocket inbox;
    std::unique_ptr<vek::TDataModule1> dm;

    // `defectSubject` and `defectCode` as SQL text (quotes doubled).
    NoticeUser(const QString& defectSubject, const QString& defectCode);
    ~NoticeUser(); // the GUID source is the platform's again
    QList<QByteArray> received(int expected) { return receiveDatagrams(inbox, expected); }
};
