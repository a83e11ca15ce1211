/*
 * Maps the settings screen's actions onto the shared objects. The web-chat switch is read from and
 * written to UserDefaults under the deck's key. A chosen picture goes to
 * ProfileStore::setAvatarFromPath, and the reset goes to KeyBindingStore::clearAll.
 */
#include "screens/SettingsModel.h"

#include "bindings/DeckActionRunner.h"
#include "bindings/KeyBindingStore.h"
#include "core/UserDefaults.h"
#include "platform/FileChooser.h"
#include "screens/ProfileStore.h"

SettingsModel::SettingsModel(UserDefaults& defaults, ProfileStore& profile, KeyBindingStore& bindings,
                             FileChooser* chooser, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_profile(profile), m_bindings(bindings), m_chooser(chooser)
{
    // setPreferWebChat emits nothing itself; the NOTIFY signal comes only through this connection,
    // for writes made from here or anywhere else.
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(DeckActionRunner::preferWebChatKey))
            Q_EMIT preferWebChatChanged();
    });
}

bool SettingsModel::preferWebChat() const
{
    return m_defaults.boolValue(QLatin1String(DeckActionRunner::preferWebChatKey), false);
}

void SettingsModel::setPreferWebChat(bool value)
{
    m_defaults.setBool(QLatin1String(DeckActionRunner::preferWebChatKey), value);
}

void SettingsModel::choosePicture()
{
    // Without a chooser the button is a no-op.
    if (!m_chooser)
        return;
    FileChooser::Request request;
    request.kind = FileChooser::Kind::Image;
    request.message = QStringLiteral("프로필 사진으로 쓸 이미지를 선택하세요");
    request.acceptLabel = QStringLiteral("선택");
    // An empty path is how a cancelled choice arrives, and it leaves the picture as it is.
    m_chooser->choose(request, this, [this](const QString& path) {
        if (!path.isEmpty())
            m_profile.setAvatarFromPath(path);
    });
}

void SettingsModel::clearBindings()
{
    m_bindings.clearAll();
}
