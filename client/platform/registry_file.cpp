#include "registry.h"

#include "formats/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vek::platform::registry {

namespace {

namespace file = formats::registry;
using formats::FileState;

// Only a regular file is opened: a FIFO or a device at the path would block the program, or hand it
// endless bytes.
QList<Key> load()
{
    QByteArray bytes;
    return file::readFile(filePath(), &bytes) == FileState::Read ? parse(bytes) : QList<Key>{};
}

bool write(const QString& key, const QString& name, const Value& v)
{
    const QString path = filePath();
    QByteArray bytes;
    // A file that exists but cannot be read is not replaced: its keys would be lost.
    if (file::readFile(path, &bytes) == FileState::Refused)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray out = rewrite(bytes, key, name, v);
    return f.write(out) == out.size() && f.commit();
}

} // namespace

QString filePath()
{
    return file::defaultFilePath();
}

bool keyExists(const QString& key)
{
    return file::hasKey(load(), key);
}

std::optional<Value> read(const QString& key, const QString& name)
{
    const auto v = file::find(load(), key, name);
    if (!v || v->kind == Kind::Other)
        return std::nullopt;
    return v;
}

bool writeString(const QString& key, const QString& name, const QString& value)
{
    Value v;
    v.kind = Kind::String;
    v.text = value;
    return write(key, name, v);
}

bool writeDword(const QString& key, const QString& name, quint32 value)
{
    Value v;
    v.kind = Kind::Dword;
    v.dword = value;
    return write(key, name, v);
}

} // namespace vek::platform::registry
