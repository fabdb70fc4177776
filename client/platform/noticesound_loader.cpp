#include "platform/noticesound.h"

#include <QPluginLoader>

namespace vek::platform {

bool playNoticeSound(QObject* owner, const QString& file)
{
    // Found like Qt's own plugins: in the program's folder or a folder of QT_PLUGIN_PATH.
    static NoticeSoundPlugin* const plugin = [] {
        QPluginLoader loader(QStringLiteral("vek_sound"));
        auto* found = qobject_cast<NoticeSoundPlugin*>(loader.instance());
        if (!found)
            qWarning("no notice sound, the default sound stands in: %s", qUtf8Printable(loader.errorString()));
        return found;
    }();
    if (!plugin)
        return false;
    plugin->play(owner, file);
    return true;
}

} // namespace vek::platform
