#pragma once

#include <QObject>
#include <QPointer>

class FileChooser;
class KeyBindingStore;
class ProfileStore;
class UserDefaults;

/// What the settings screen changes beyond the profile's name and the binding store's switch: the
/// "preferWebChat" setting, the profile picture chosen through the desktop's image chooser, and the reset of
/// every binding (the key map stays).
class SettingsModel : public QObject
{
    Q_OBJECT
    /// Chats always open in the browser; stored under the deck's `DeckActionRunner::preferWebChatKey` (false when
    /// never written).
    Q_PROPERTY(bool preferWebChat READ preferWebChat WRITE setPreferWebChat NOTIFY preferWebChatChanged)

public:
    /// `chooser` may be null (no chooser on this system): "사진 변경" then does nothing.
    SettingsModel(UserDefaults& defaults, ProfileStore& profile, KeyBindingStore& bindings, FileChooser* chooser,
                  QObject* parent = nullptr);

    bool preferWebChat() const;
    void setPreferWebChat(bool value);

    /// "사진 변경": the image chooser; a chosen file becomes the picture, a cancel changes nothing.
    Q_INVOKABLE void choosePicture();
    /// "모두 지우기": removes every binding; the key map is not touched.
    Q_INVOKABLE void clearBindings();

Q_SIGNALS:
    void preferWebChatChanged();

private:
    UserDefaults& m_defaults;
    ProfileStore& m_profile;
    KeyBindingStore& m_bindings;
    QPointer<FileChooser> m_chooser;
};
