#pragma once

// The notice sound on X11 desktops: Qt Multimedia's QSoundEffect, in a plugin of its own ("vek_sound",
// beside the programs) that the client loads at the first notice with a sound file. Until then the
// client loads neither Qt Multimedia nor PulseAudio and the codec libraries it brings.

#include <QObject>
#include <QString>
#include <QtPlugin>

namespace vek::platform {

// What the plugin offers.
class NoticeSoundPlugin {
public:
    virtual ~NoticeSoundPlugin() = default;
    // Starts `file` asynchronously on the sound effect that `owner` holds as its child, made on the
    // first call; a file that is not played gives no error.
    virtual void play(QObject* owner, const QString& file) = 0;
};

// Plays `file` as NoticeSoundPlugin::play does, the plugin loaded on the first call. False when the
// plugin cannot be loaded (not tried again): the caller gives the system's default sound instead.
bool playNoticeSound(QObject* owner, const QString& file);

} // namespace vek::platform

#define VEK_NOTICE_SOUND_IID "org.vekora.NoticeSound/1"
Q_DECLARE_INTERFACE(vek::platform::NoticeSoundPlugin, VEK_NOTICE_SOUND_IID)
