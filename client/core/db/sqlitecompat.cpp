/*
 * Lets SQLite run statements written in SQL Server and Oracle style. tokenize cuts the text into
 * whitespace runs, string literals, quoted names, words, numbers and single-character punctuation.
 * translate walks those tokens, rewrites some of them and splits the result at ';'. A string
 * literal is always a single token, so no rewrite reaches text inside one. registerFunctions
 * installs the SQL functions, which share parseDateTime and the clock kept in clockFn under
 * clockMutex.
 */
#include "core/db/sqlitecompat.h"

#include <sqlite3.h>

#include <QMutex>
#include <QVector>

namespace vek::db::sqlitecompat {

namespace {

// Punct is a single character that none of the other kinds matched.
enum class Tok { Space, Literal, Quoted, Word, Number, Punct };

struct Token {
    Tok kind;
    QString text;
};

// '@' and '#' start a word, so names such as @id or #tmp stay one token; '$' is allowed only after
// the first character.
bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#'); }
bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// Tokens are contiguous slices of s, so joining their texts gives s back unchanged. For example,
// a+'b' gives Word "a", Punct "+" and Literal "'b'".
QVector<Token> tokenize(const QString& s)
{
    QVector<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        qsizetype j = i + 1;
        Tok kind = Tok::Punct;
        if (c.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            kind = Tok::Space;
        } else if (c == QLatin1Char('\'')) {
            // A string literal; '' inside stands for one quote. An unterminated literal runs to the end
            // and is left for the database to reject.
            while (j < n) {
                if (s.at(j) == QLatin1Char('\'')) {
                    // A doubled quote is skipped as a pair, so 'it''s' stays one Literal token.
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            kind = Tok::Literal;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // Closing characters are not doubled here; the name ends at the first closing
            // character or at the end of the text.
            const QChar close = c == QLatin1Char('"') ? QLatin1Char('"') : QLatin1Char(']');
            while (j < n && s.at(j) != close)
                ++j;
            if (j < n)
                ++j;
            kind = Tok::Quoted;
        } else if (isWordStart(c)) {
            while (j < n && isWordPart(s.at(j)))
                ++j;
            kind = Tok::Word;
        } else if (c.isDigit()) {
            // Digits and dots are taken together, so 1.5 is one Number token, while 1e5 gives
            // Number "1" and then Word "e5".
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            kind = Tok::Number;
        }
        out.push_back({kind, s.mid(i, j - i)});
        i = j;
    }
    return out;
}

// Index of the next / previous token that is not blank, or -1.
qsizetype nextSig(const QVector<Token>& t, qsizetype i)
{
    for (++i; i < t.size(); ++i)
        if (t[i].kind != Tok::Space)
            return i;
    return -1;
}
qsizetype prevSig(const QVector<Token>& t, qsizetype i)
{
    for (--i; i >= 0; --i)
        if (t[i].kind != Tok::Space)
            return i;
    return -1;
}

bool isWord(const QVector<Token>& t, qsizetype i, const char* w)
{
    // Only Word tokens match, without regard to case, so a quoted or literal begin never counts.
    // An index of -1 or one past the end gives false, so results of nextSig and prevSig can be
    // passed straight in.
    return i >= 0 && i < t.size() && t[i].kind == Tok::Word && t[i].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}
bool isPunct(const QVector<Token>& t, qsizetype i, char p)
{
    return i >= 0 && i < t.size() && t[i].kind == Tok::Punct && t[i].text == QLatin1Char(p);
}

bool isTranWord(const QVector<Token>& t, qsizetype i)
{
    return isWord(t, i, "tran") || isWord(t, i, "transaction");
}

// clockMutex guards clockFn against being replaced while a function callback is reading it.
QMutex clockMutex;
std::function<QDateTime()> clockFn;

// --- server functions ---------------------------------------------------------------------------

QString argText(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // sqlite3_value_text gives null for SQL NULL, which becomes a null QString. The byte count is
    // read after the text call, so it is the UTF-8 length.
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because b is freed when the function returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

QDateTime parseDateTime(const QString& raw)
{
    const QString s = raw.trimmed();
    // Formats are tried in order and the first valid parse wins. yyyyMMdd covers text written with
    // style 112.
    static const char* formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                    "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd",
                                    "yyyyMMdd"};
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // Fractions of other lengths (".9", ".99", ".9999999") as SQL Server accepts them.
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    // Index 19 is the length of "yyyy-MM-dd HH:mm:ss", so only a fraction after a full time is
    // padded or cut to three digits. For example, ".9" becomes ".900" and ".9999999" becomes
    // ".999", cut and not rounded. The result is parsed with a space separator only.
    if (dot > 0 && dot >= 19) {
        QString frac = s.mid(dot + 1);
        bool ok = !frac.isEmpty();
        for (QChar c : frac)
            ok = ok && c.isDigit();
        if (ok) {
            frac = (frac + QStringLiteral("000")).left(3);
            QDateTime dt = QDateTime::fromString(s.left(dot) + QLatin1Char('.') + frac,
                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (dt.isValid())
                return dt;
        }
    }
    return {};
}

void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    // getdate() gives milliseconds and sysdate() gives whole seconds, and both take the time from
    // serverNow().
    resultText(ctx, serverNow().toString(QLatin1String(kDateTimeMs)));
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, serverNow().toString(QLatin1String(kDateTime)));
}

// SQL Server LEN: characters, trailing blanks not counted.
void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = argText(argv[0]);
    qsizetype end = s.size();
    // Only the space character is dropped from the end, so 'ab  ' gives 2. toUcs4 counts code
    // points, so a surrogate pair counts as one.
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    sqlite3_result_int64(ctx, s.left(end).toUcs4().size());
}

// SQL Server CONVERT(type, value[, style]) for the types and styles the client uses.
void fnConvert(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The type arrives as a text literal built by translate. For example, 'varchar(20)' becomes
    // varchar, and the length is ignored.
    QString type = argText(argv[0]).trimmed().toLower();
    if (const qsizetype p = type.indexOf(QLatin1Char('(')); p >= 0)
        type = type.left(p).trimmed();
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString value = argText(argv[1]);
    // A NULL style is treated as no style at all.
    const bool hasStyle = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL;
    const int style = hasStyle ? sqlite3_value_int(argv[2]) : -1;

    if (type == QLatin1String("varchar") || type == QLatin1String("nvarchar") || type == QLatin1String("char") ||
        type == QLatin1String("nchar") || type == QLatin1String("text") || type == QLatin1String("ntext")) {
        // Without a style, or when the value is not a date, the text is returned as it is. With
        // style 120, a date is returned as yyyy-MM-dd HH:mm:ss, and a style not listed falls back
        // to kDateTimeMs.
        const QDateTime dt = hasStyle ? parseDateTime(value) : QDateTime();
        if (!dt.isValid()) {
            resultText(ctx, value);
            return;
        }
        const char* fmt = nullptr;
        switch (style) {
        case 23: fmt = "yyyy-MM-dd"; break;
        case 108: case 8: fmt = "HH:mm:ss"; break;
        case 112: fmt = "yyyyMMdd"; break;
        case 120: case 20: fmt = "yyyy-MM-dd HH:mm:ss"; break;
        case 121: case 21: fmt = "yyyy-MM-dd HH:mm:ss.zzz"; break;
        default: fmt = kDateTimeMs; break;
        }
        resultText(ctx, dt.toString(QLatin1String(fmt)));
        return;
    }
    if (type == QLatin1String("datetime") || type == QLatin1String("smalldatetime") ||
        type == QLatin1String("datetime2") || type == QLatin1String("date")) {
        const QDateTime dt = parseDateTime(value);
        if (!dt.isValid()) {
            resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string."));
            return;
        }
        // date gives the day only; datetime, smalldatetime and datetime2 all give milliseconds.
        resultText(ctx, dt.toString(QLatin1String(type == QLatin1String("date") ? "yyyy-MM-dd" : kDateTimeMs)));
        return;
    }
    if (type == QLatin1String("int") || type == QLatin1String("bigint") || type == QLatin1String("smallint")) {
        bool ok = false;
        // toLongLong rejects decimals, so converting "12.5" to int raises the error below.
        const qlonglong v = value.trimmed().toLongLong(&ok);
        if (!ok) {
            resultError(ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                                 .arg(value, type));
            return;
        }
        sqlite3_result_int64(ctx, v);
        return;
    }
    if (type == QLatin1String("float") || type == QLatin1String("real") || type == QLatin1String("numeric") ||
        type == QLatin1String("decimal") || type == QLatin1String("money")) {
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        if (!ok) {
            resultError(ctx, QStringLiteral("Error converting data type varchar to %1.").arg(type));
            return;
        }
        sqlite3_result_double(ctx, v);
        return;
    }
    // Any type name not handled above is reported as an error and not passed through.
    resultError(ctx, QStringLiteral("Type %1 is not a defined system type.").arg(type));
}

} // namespace

// cur collects token text until a ';' or a transaction word. flush keeps only non-empty trimmed
// text, so ";;" or a trailing ';' adds no statement.
QStringList translate(const QString& text)
{
    const QVector<Token> t = tokenize(text);
    QStringList statements;
    QString cur;
    auto flush = [&] {
        const QString s = cur.trimmed();
        if (!s.isEmpty())
            statements << s;
        cur.clear();
    };

    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        if (tok.kind == Tok::Punct && tok.text == QLatin1Char(';')) {
            flush();
            continue;
        }
        if (tok.kind == Tok::Word) {
            const qsizetype nx = nextSig(t, i);
            const bool tranFollows = isTranWord(t, nx);
            // The text collected so far is flushed, so BEGIN, COMMIT or ROLLBACK always stands as
            // its own statement. i = nx skips the tran word, and the loop goes on after it.
            if (tranFollows && (isWord(t, i, "begin") || isWord(t, i, "commit") || isWord(t, i, "rollback"))) {
                flush();
                statements << (isWord(t, i, "begin") ? QStringLiteral("BEGIN")
                               : isWord(t, i, "commit") ? QStringLiteral("COMMIT")
                                                        : QStringLiteral("ROLLBACK"));
                i = nx;
                continue;
            }
            // Only a bare sysdate is turned into a call: not one already followed by '(' and not
            // one qualified after a '.', as in t.sysdate.
            if (isWord(t, i, "sysdate") && !isPunct(t, nx, '(') && !isPunct(t, prevSig(t, i), '.')) {
                cur += QStringLiteral("sysdate()");
                continue;
            }
            // convert(varchar(20), x) becomes convert('varchar(20)', x), so the function gets the
            // type as text. If no ',' follows the type, the tokens are copied unchanged.
            if (isWord(t, i, "convert") && isPunct(t, nx, '(')) {
                const qsizetype ty = nextSig(t, nx);
                if (ty >= 0 && t[ty].kind == Tok::Word) {
                    // convert(varchar(20), …): the length travels inside the quoted type name.
                    QString type = t[ty].text;
                    qsizetype last = ty;
                    const qsizetype lp = nextSig(t, ty);
                    if (isPunct(t, lp, '(')) {
                        const qsizetype num = nextSig(t, lp);
                        const qsizetype rp = nextSig(t, num);
                        if (num >= 0 && t[num].kind == Tok::Number && isPunct(t, rp, ')')) {
                            type += QLatin1Char('(') + t[num].text + QLatin1Char(')');
                            last = rp;
                        }
                    }
                    if (isPunct(t, nextSig(t, last), ',')) {
                        cur += tok.text + QLatin1Char('(') + QLatin1Char('\'') + type + QLatin1Char('\'');
                        // i moves to the type or to its ')'. The ',' and the rest of the call are
                        // then copied by the loop as they are.
                        i = last;
                        continue;
                    }
                }
            }
        }
        // A '+' next to a string literal becomes SQLite's concatenation. For example, name + ' kg'
        // becomes name || ' kg', while a + b stays addition.
        if (tok.kind == Tok::Punct && tok.text == QLatin1Char('+')) {
            const qsizetype pv = prevSig(t, i);
            const qsizetype nx = nextSig(t, i);
            if ((pv >= 0 && t[pv].kind == Tok::Literal) || (nx >= 0 && t[nx].kind == Tok::Literal)) {
                cur += QStringLiteral("||");
                continue;
            }
        }
        cur += tok.text;
    }
    flush();
    return statements;
}

// Each function is registered for a fixed argument count, so convert is registered twice, for 2
// and 3 arguments. Only len is flagged deterministic; getdate and sysdate depend on the clock.
void registerFunctions(sqlite3* h)
{
    const int flags = SQLITE_UTF8;
    sqlite3_create_function_v2(h, "getdate", 0, flags, nullptr, fnGetdate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "sysdate", 0, flags, nullptr, fnSysdate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "len", 1, flags | SQLITE_DETERMINISTIC, nullptr, fnLen, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "convert", 2, flags, nullptr, fnConvert, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "convert", 3, flags, nullptr, fnConvert, nullptr, nullptr, nullptr);
}

void setServerClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&clockMutex);
    clockFn = std::move(clock);
}

QDateTime serverNow()
{
    QMutexLocker lock(&clockMutex);
    // With no clock set, the real local time is used.
    return clockFn ? clockFn() : QDateTime::currentDateTime();
}

} // namespace vek::db::sqlitecompat
