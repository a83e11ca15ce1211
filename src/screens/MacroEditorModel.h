#pragma once

#include "screens/BindingScreenServices.h"
#include <QObject>
#include <QPointer>

class KeyBindingStore;

/// The macro editor of the AI screen for one position: the kind ("text", "url", "app"), its fields, and
/// connecting or removing the position's macro. The fields load from the position's macro when the editor is
/// shown and whenever the position changes; switching the kind keeps them, so a typed text survives a look at
/// another kind until the position changes.
class MacroEditorModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(BindingScreenServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(int position READ position WRITE setPosition NOTIFY positionChanged)
    /// "키 N에 연결할 매크로".
    Q_PROPERTY(QString heading READ heading NOTIFY positionChanged)
    /// "text", "url" or "app".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool pressReturn READ pressReturn WRITE setPressReturn NOTIFY pressReturnChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    /// "예: https://" and the assistant's web host.
    Q_PROPERTY(QString urlPlaceholder READ urlPlaceholder CONSTANT)
    Q_PROPERTY(QString appPath READ appPath WRITE setAppPath NOTIFY appPathChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY appPathChanged)
    Q_PROPERTY(QString appIcon READ appIcon NOTIFY appPathChanged)
    /// The kind's input is there: a text (as typed, spaces count), an address with more than white space, or
    /// a chosen application.
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY canConnectChanged)
    /// The position holds a macro ("연결 해제" is offered).
    Q_PROPERTY(bool hasMacro READ hasMacro NOTIFY hasMacroChanged)

public:
    explicit MacroEditorModel(QObject* parent = nullptr);

    static const QStringList& kinds();

    BindingScreenServices* services() const { return m_services; }
    void setServices(BindingScreenServices* services);
    int position() const { return m_position; }
    void setPosition(int position);
    QString heading() const;
    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QString text() const { return m_text; }
    void setText(const QString& text);
    bool pressReturn() const { return m_pressReturn; }
    void setPressReturn(bool on);
    QString url() const { return m_url; }
    static QString urlPlaceholder();
    void setUrl(const QString& url);
    QString appPath() const { return m_appPath; }
    /// The chosen application (the application chooser's answer); an empty path is a cancel and changes nothing.
    void setAppPath(const QString& path);
    QString appName() const;
    QString appIcon() const;
    bool canConnect() const;
    bool hasMacro() const;

    /// Binds the macro of the current kind to the position ("이 키에 연결"): the text exactly as typed with
    /// `pressReturn`, the address trimmed, or the application.
    Q_INVOKABLE void connectMacro();
    /// Removes the position's macro ("연결 해제"); a binding of another kind stays.
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void servicesChanged();
    void positionChanged();
    void kindChanged();
    void textChanged();
    void pressReturnChanged();
    void urlChanged();
    void appPathChanged();
    void canConnectChanged();
    void hasMacroChanged();

private:
    KeyBindingStore* store() const;
    void load();

    QPointer<BindingScreenServices> m_services;
    int m_position = 1;
    QString m_kind = QStringLiteral("text");
    QString m_text;
    bool m_pressReturn = false;
    QString m_url;
    QString m_appPath;
};
