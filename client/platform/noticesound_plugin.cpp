// The plugin vek_sound: the notice sound through Qt Multimedia.

#include "platform/noticesound.h"

#include <QSoundEffect>
#include <QUrl>

namespace vek::platform {

class QtNoticeSound final : public QObject, public NoticeSoundPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEK_NOTICE_SOUND_IID)
    Q_INTERFACES(vek::platform::NoticeSoundPlugin)
public:
    void play(QObject* owner, const QString& file) override
    {
        // One effect per owner, kept as its direct child: later calls find and reuse it, so
        // notices on one owner share a single effect.
        auto* effect = owner->findChild<QSoundEffect*>(QString(), Qt::FindDirectChildrenOnly);
        if (!effect)
            effect = new QSoundEffect(owner);
        const QUrl source = QUrl::fromLocalFile(file);
        // The source is set only when the file differs, so playing the same file again keeps the
        // effect's current source.
        if (effect->source() != source)
            effect->setSource(source);
        effect->play();
    }
};

} // namespace vek::platform

#include "noticesound_plugin.moc"
