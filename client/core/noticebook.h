#pragma once

#include "core/datagram.h"
#include "core/db/query.h"
#include "core/noticewriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <functional>

class QObject;

namespace vek {
class TDataModule1;
}

namespace vek::notices {

// A notice of tbl_main as the book lists it: plain values, the columns as text ("" for null).
struct NoticeRecord {
    QString bh, xt, lx, zt, sdwcsj, nr, fsr, fsrgh, jsr, jsrgh, fsrq, jsrq, sftx, sfcy, bz;
    bool isRead() const { return sfcy == QStringLiteral("是"); }
    friend bool operator==(const NoticeRecord&, const NoticeRecord&) = default;
};

// The current user's notice book as the browser uses it: a listing with a current row (the default
// listing of the unread notices under the login name, or the browser's filtered query over the login
// name and the OA name), marking the current notice read, and replying to it. Statements go to the main
// catalog of the data module, for the user logged in at the time of each call. Failures of the data
// layer and the network are thrown as VekError with their text; it shows nothing.
class NoticeBook {
public:
    explicit NoticeBook(TDataModule1& dm);

    // The browser's read filter.
    enum class Read { All, Read, Unread };

    // The statement of the default listing: the unread notices of `login` under that name, newest first.
    static QStringList defaultListingLines(const QString& login);
    // The statement of the browser's query: the notices of `login` and of its OA name (tbl_dzb.oayhm),
    // of `system` ("" for all) and in the read state asked for, newest first.
    static QStringList filteredListingLines(const QString& login, const QString& system, Read read);

    // Sets the listing's statement; open() sends it.
    void setDefaultListing();
    void setFilteredListing(const QString& system, Read read);
    const QStringList& listingLines() const { return m_lines; }
    // Sends the listing's statement and keeps its rows; the first becomes current. On a failure the
    // listing is empty and the error is thrown.
    void open();

    // The rows of the open listing, in order.
    const QList<NoticeRecord>& records() const { return m_records; }
    int count() const { return int(m_records.size()); }
    // The current row's 1-based number, 0 when there is none.
    int current() const;
    // Makes row `record` current; throws when there is no such row.
    void setCurrent(int record);
    // The current row; an empty record when there is none.
    NoticeRecord currentRecord() const;
    bool hasCurrent() const { return current() > 0; }

    // The user's unread notices now, with the default listing's statement, apart from the listing (its
    // rows and current row stay as they are): for a reader that looks for new notices from time to time.
    QList<NoticeRecord> unread();

    // When unread notices of the equipment-defect system wait for the user, asks the equipment server
    // (the update host) to refresh them: "update|sbgl|<login name>". True when the request was sent.
    bool requestEquipmentUpdate();

    // Marks the current notice read and opens the listing again: the row after the one marked becomes
    // current (in an unread listing the marked row has left, so that is the one after the row that moved
    // up); without one the first stays current. False, with nothing sent, when the listing is empty.
    bool markCurrentRead();

    // A reply to the current notice: stored through the writer, from the notice's recipient to its
    // sender, then announced to the sender's online address.
    struct Reply {
        enum class Status {
            Refused,  // a character GBK cannot carry: nothing stored; `message` says which
            NoGuid,   // no identity for the row: nothing stored
            NotStored, // the insert failed: `message` is the driver's text
            Stored,   // stored; `message` is empty, or the text of the failure to announce it
        } status;
        QString message;
        NoticeRow row; // the row written (when it was tried)
    };
    // `stored` runs once the row is stored, before the sender's address is looked up and the datagram
    // goes out (the browser says "发送成功！" there).
    Reply reply(const QString& text, const std::function<void()>& stored = {});

    // The same for a window, whose thread must not wait: the statements go to the data module's worker
    // and the call returns at once. `done` runs on `context`'s thread once the book holds the outcome,
    // the same outcome as the call above (a failure's text in `error`, "" when there was none); it does
    // not run when `context` is gone by then. Until it runs the book shows what it held before.
    void openLater(QObject* context, std::function<void(const QString& error)> done);
    void requestEquipmentUpdateLater(QObject* context, std::function<void(const QString& error)> done);
    void markCurrentReadLater(QObject* context, std::function<void(bool marked, const QString& error)> done);
    void replyLater(const QString& text, QObject* context, std::function<void()> stored, std::function<void(const Reply&)> done);

    // The rows of a listing statement, read on `connection`.
    static QList<NoticeRecord> fetch(db::Connection& connection, const QStringList& lines);

private:
    QString login() const;
    void setRecords(QList<NoticeRecord> records);
    // A reply's two statements: the row's insert, then the sender's online address ("" when offline).
    static void insertReply(TDataModule1& dm, const NoticeRow& row);
    static QString senderAddress(TDataModule1& dm, const QString& senderLogin);
    // Sends the reply's datagram to `zxip` (when not blank): the reply's outcome.
    Reply announceReply(const NoticeRow& row, const QString& zxip, const QString& text);
    static QStringList equipmentLines(const QString& login);
    static QStringList markReadLines(const QString& bh);
    std::optional<Reply> refuseReply(const QString& text, NoticeRow& row);

    TDataModule1& m_dm;
    QStringList m_lines;
    QList<NoticeRecord> m_records;
    int m_current = 0; // 1-based; 0 when the listing is empty
    UdpClient m_udp;
};

} // namespace vek::notices
