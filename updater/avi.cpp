/*
 * Loads an AVI file into fully decoded frames and plays them in a widget. loadAviFile reads the
 * file under a size cap and hands the bytes to loadAvi. loadAvi checks the RIFF header, then lets
 * Parse walk the chunks recursively, collecting the first video stream's timing, its bitmap
 * header, its palette and the frame chunks of stream 00. Each frame is decoded, uncompressed or
 * RLE8, into one pixel buffer that carries over between frames, then turned into an ARGB32 image
 * through the palette. AviPlayer keeps the result, moves one frame on each timer tick and paints
 * the current frame centred; play only starts the timer once open has loaded frames.
 */
#include "avi.h"

#include "formats/regularfile.h"

#include <QPainter>

#include <cstring>
#include <vector>

namespace vekupd {

namespace {

// The most the decoded frames of one file may take, and the largest file read at all.
constexpr quint64 kMaxDecodedBytes = quint64(256) << 20;
// 256 << 20 is 256 MiB for decoded frames, and 32 << 20 is 32 MiB for the file.
constexpr qint64 kMaxFileBytes = qint64(32) << 20;

// Does no bounds check of its own: every caller first makes sure four bytes remain.
quint32 le32(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(d.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

qint32 les32(const QByteArray& d, qsizetype at) { return qint32(le32(d, at)); }

quint16 le16(const QByteArray& d, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(d.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// Holds a reference to the file's bytes, so the data must outlive the Parse.
struct Parse {
    explicit Parse(const QByteArray& data)
        : d(data)
    {
    }
    const QByteArray& d;
    QString error;
    bool haveAvih = false, haveStrh = false, haveStrf = false;
    quint32 microSecPerFrame = 0, rate = 0, scale = 0;
    int width = 0, height = 0; // height as stored: positive means bottom-up
    quint32 compression = 0;
    QList<QRgb> palette;
    QList<QByteArray> frames;

    // Keeps only the first error, so the innermost failure is the one reported; it returns false
    // so that callers can write "return fail(...)".
    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    // Walks the chunks in [from, to).
    bool chunks(qsizetype from, qsizetype to, const QByteArray& listType)
    {
        qsizetype at = from;
        // Each chunk needs an 8-byte header, an id and a size; fewer trailing bytes are ignored.
        while (at + 8 <= to) {
            const QByteArray id = d.mid(at, 4);
            const qsizetype size = le32(d, at + 4);
            const qsizetype body = at + 8;
            // The size is compared with the room left, which cannot overflow. A size of 100 with
            // 60 bytes left fails here.
            if (size > to - body)
                return fail(QStringLiteral("文件不完整：块 '%1' 超出文件末尾").arg(QString::fromLatin1(id)));
            if (id == "LIST") {
                if (size < 4)
                    return fail(QStringLiteral("LIST 块过短"));
                // A LIST body starts with its 4-byte type, such as "hdrl" or "movi", which tells
                // the nested chunks where they are.
                if (!chunks(body + 4, body + size, d.mid(body, 4)))
                    return false;
            } else if (!chunk(id, body, size, listType)) {
                return false;
            }
            // Chunk bodies are padded to an even length, so a 5-byte body puts the next chunk at
            // body + 6.
            at = body + size + (size & 1);
        }
        return true;
    }

    bool chunk(const QByteArray& id, qsizetype at, qsizetype size, const QByteArray& listType)
    {
        // Of the main header only the time per frame is kept, as a fallback when the stream gives
        // no rate.
        if (id == "avih" && listType == "hdrl") {
            if (size < 40)
                return fail(QStringLiteral("avih 头过短"));
            haveAvih = true;
            microSecPerFrame = le32(d, at);
        } else if (id == "strh" && listType == "strl") {
            if (size < 48)
                return fail(QStringLiteral("strh 头过短"));
            if (haveStrh)
                return true; // only the first stream is played
            if (d.mid(at, 4) != "vids")
                return fail(QStringLiteral("第一个流不是视频流"));
            haveStrh = true;
            // One frame lasts scale / rate seconds.
            scale = le32(d, at + 20);
            rate = le32(d, at + 24);
        } else if (id == "strf" && listType == "strl") {
            if (haveStrf)
                return true;
            if (size < 40)
                return fail(QStringLiteral("strf 头过短"));
            haveStrf = true;
            // These are the fields of the bitmap info header: width, height, bit count,
            // compression and colours used.
            width = les32(d, at + 4);
            height = les32(d, at + 8);
            const int bits = le16(d, at + 14);
            compression = le32(d, at + 16);
            quint32 colours = le32(d, at + 32);
            const quint32 headerSize = le32(d, at);
            if (bits != 8)
                return fail(QStringLiteral("不支持 %1 位颜色（只支持 8 位）").arg(bits));
            if (compression != 0 && compression != 1)
                return fail(QStringLiteral("不支持压缩方式 %1（只支持未压缩和 RLE8）").arg(compression));
            if (width <= 0 || width > 4096 || height == 0 || height > 4096 || height < -4096)
                return fail(QStringLiteral("画面尺寸 %1 × %2 无效").arg(width).arg(height));
            // A colour count of 0 means a full 256-entry palette.
            if (colours == 0)
                colours = 256;
            // In 64 bits: a header size near 4 GiB must not wrap past the bound.
            if (colours > 256 || headerSize < 40 || quint64(headerSize) + quint64(colours) * 4 > quint64(size))
                return fail(QStringLiteral("调色板不完整"));
            for (quint32 i = 0; i < colours; ++i) {
                // Palette entries follow the header at headerSize, 4 bytes each in blue, green,
                // red order, hence the reversed indices.
                const qsizetype p = at + headerSize + i * 4;
                const auto* c = reinterpret_cast<const uchar*>(d.constData() + p);
                palette << qRgb(c[2], c[1], c[0]);
            }
        } else if (listType == "movi" || listType == "rec ") {
            // Only chunks of stream 00 count as frames: "00db" uncompressed or "00dc" compressed.
            // Index and other streams' chunks are skipped.
            if (id.size() == 4 && (id.endsWith("db") || id.endsWith("dc")) && id.left(2) == "00")
                frames << d.mid(at, size);
        }
        return true;
    }
};

// `pix` still holds the previous frame. Row y counts from the bottom, so it is stored at h - 1 - y
// and the buffer is top-down.
bool decodeRle8(const QByteArray& src, int w, int h, std::vector<uchar>& pix, QString* error)
{
    // Rows from the bottom up; pixels not written keep the previous frame's value.
    const auto* p = reinterpret_cast<const uchar*>(src.constData());
    const qsizetype n = src.size();
    qsizetype i = 0;
    int x = 0, y = 0;
    auto put = [&](uchar v) -> bool {
        // A write past the right or top edge makes the frame corrupt rather than spilling into the
        // next row.
        if (x >= w || y >= h)
            return false;
        pix[size_t(h - 1 - y) * size_t(w) + size_t(x)] = v;
        ++x;
        return true;
    };
    const QString corrupt = QStringLiteral("RLE8 画面数据损坏");
    // Data comes in byte pairs; a single trailing byte is ignored.
    while (i + 1 < n) {
        const uchar count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                if (!put(value))
                    return *error = corrupt, false;
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return true;
        // The delta moves p[i] pixels right and p[i + 1] rows up: from (2, 0), bytes 3 and 1 go to
        // (5, 1).
        case 2: // delta
            if (i + 1 >= n)
                return *error = corrupt, false;
            x += p[i];
            y += p[i + 1];
            i += 2;
            break;
        default: // absolute run
            // The run must lie wholly inside the data.
            if (i + value > n)
                return *error = corrupt, false;
            for (int k = 0; k < value; ++k)
                if (!put(p[i + k]))
                    return *error = corrupt, false;
            // Absolute runs are padded to even length: a run of 3 bytes uses 4.
            i += value + (value & 1);
        }
    }
    return true;
}

} // namespace

bool loadAvi(const QByteArray& data, AviMovie* movie, QString* error)
{
    QString dummy;
    // The error text is optional; without it the messages go to a local string.
    if (!error)
        error = &dummy;
    if (data.size() < 12 || !data.startsWith("RIFF") || data.mid(8, 4) != "AVI ") {
        *error = QStringLiteral("不是 AVI 文件");
        return false;
    }
    Parse parse(data);
    // The scan stops at the declared RIFF end, which the check below keeps inside the data: a
    // declared size of 1000 in a 1200-byte file walks up to byte 1008.
    const qsizetype riffEnd = qMin<qsizetype>(data.size(), 8 + qsizetype(le32(data, 4)));
    if (8 + qsizetype(le32(data, 4)) > data.size()) {
        *error = QStringLiteral("文件不完整：缺少 %1 字节").arg(8 + qsizetype(le32(data, 4)) - data.size());
        return false;
    }
    if (!parse.chunks(12, riffEnd, "AVI ")) {
        *error = parse.error;
        return false;
    }
    if (!parse.haveStrh || !parse.haveStrf) {
        *error = QStringLiteral("缺少视频流的头信息");
        return false;
    }
    if (parse.frames.isEmpty()) {
        *error = QStringLiteral("没有画面");
        return false;
    }

    // A negative stored height means a top-down picture; only its magnitude is the frame height.
    const int w = parse.width, h = qAbs(parse.height);
    const bool bottomUp = parse.height > 0;
    QList<QRgb> table = parse.palette;
    table.resize(256, qRgb(0, 0, 0));
    // Palette index 0 is transparent, and short palettes are padded with black.
    table[0] = qRgba(0, 0, 0, 0); // the background shows through
    // Every frame is kept decoded (4 bytes a pixel): a file of many tiny frames must not make us
    // claim gigabytes.
    const quint64 frameBytes = quint64(w) * quint64(h) * 4;
    // A 100 × 100 frame takes 40,000 bytes, so at most 6,710 such frames fit under the cap.
    if (frameBytes * quint64(parse.frames.size()) > kMaxDecodedBytes) {
        *error = QStringLiteral("动画过大：%1 帧 %2 × %3").arg(parse.frames.size()).arg(w).arg(h);
        return false;
    }
    // Starts all 0, transparent; RLE frames only overwrite the pixels they name.
    std::vector<uchar> pix(size_t(w) * size_t(h), 0);
    AviMovie out;
    out.width = w;
    out.height = h;
    for (int f = 0; f < parse.frames.size(); ++f) {
        const QByteArray& src = parse.frames[f];
        if (parse.compression == 1) {
            QString why;
            if (!decodeRle8(src, w, h, pix, &why)) {
                *error = QStringLiteral("第 %1 帧：%2").arg(f + 1).arg(why);
                return false;
            }
        } else {
            // Uncompressed rows are padded to 4 bytes: a width of 30 takes 32 bytes a row.
            const qsizetype stride = (w + 3) & ~3;
            if (src.size() < stride * h) {
                *error = QStringLiteral("第 %1 帧：数据不完整").arg(f + 1);
                return false;
            }
            for (int y = 0; y < h; ++y) {
                const int row = bottomUp ? h - 1 - y : y;
                std::memcpy(pix.data() + size_t(row) * size_t(w), src.constData() + y * stride, size_t(w));
            }
        }
        QImage img(w, h, QImage::Format_Indexed8);
        img.setColorTable(table);
        for (int y = 0; y < h; ++y)
            std::memcpy(img.scanLine(y), pix.data() + size_t(y) * size_t(w), size_t(w));
        out.frames << img.convertToFormat(QImage::Format_ARGB32);
    }
    // With scale 1 and rate 15 a frame lasts 66,666 µs.
    if (parse.rate > 0 && parse.scale > 0)
        out.frameMicroseconds = int(qint64(parse.scale) * 1000000 / parse.rate);
    else
        out.frameMicroseconds = int(parse.microSecPerFrame);
    // Without usable timing, frames last 100 ms.
    if (out.frameMicroseconds <= 0)
        out.frameMicroseconds = 100000;
    *movie = out;
    return true;
}

bool loadAviFile(const QString& path, AviMovie* movie, QString* error)
{
    // A FIFO, a device or an endless file in its place is refused before anything is read.
    QByteArray bytes;
    QString why;
    if (vek::formats::readRegularFile(path, kMaxFileBytes, &bytes, &why) != vek::formats::FileState::Read) {
        if (error)
            *error = QStringLiteral("无法打开动画文件 %1：%2").arg(path, why);
        return false;
    }
    if (!loadAvi(bytes, movie, &why)) {
        if (error)
            *error = QStringLiteral("动画文件 %1 无效：%2").arg(path, why);
        return false;
    }
    return true;
}

// The timer starts at 100 ms; open sets it from the movie.
AviPlayer::AviPlayer(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_movie.frames.isEmpty())
            return;
        // Wraps to frame 0 after the last, so the animation loops.
        m_frame = (m_frame + 1) % int(m_movie.frames.size());
        update();
    });
}

// Any old movie is dropped first. On failure the movie is empty, so nothing is painted and play
// does nothing.
bool AviPlayer::open(const QString& path)
{
    stop();
    m_fileName = path;
    m_frame = 0;
    m_error.clear();
    AviMovie movie;
    if (!loadAviFile(path, &movie, &m_error)) {
        m_movie = {};
        update();
        return false;
    }
    m_movie = movie;
    // 66,666 µs gives 66 ms; any frame shorter than 1 ms is clamped to 1.
    m_timer.setInterval(qMax(1, m_movie.frameMicroseconds / 1000));
    updateGeometry();
    update();
    return true;
}

void AviPlayer::play()
{
    if (!m_movie.frames.isEmpty())
        m_timer.start();
}

void AviPlayer::stop()
{
    m_timer.stop();
}

QSize AviPlayer::sizeHint() const
{
    // 50 × 50 while no movie is loaded.
    return m_movie.frames.isEmpty() ? QSize(50, 50) : QSize(m_movie.width, m_movie.height);
}

void AviPlayer::paintEvent(QPaintEvent*)
{
    if (m_movie.frames.isEmpty())
        return;
    QPainter p(this);
    const QImage& img = m_movie.frames[m_frame];
    // Centred; when the widget is smaller than the frame, the offsets go negative and the frame is
    // cut evenly on both sides.
    p.drawImage(QPoint((width() - img.width()) / 2, (height() - img.height()) / 2), img);
}

} // namespace vekupd
