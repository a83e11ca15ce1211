#pragma once

#include "screens/KeySelectionModel.h"
#include "screens/ScriptList.h"

#include <QVariantList>

/// The links screen ("단축키 연결"): the kind picker, the five editors and what they bind to the selected key.
/// The fields load from the selected key's link when the selection changes (and only then); changing the kind
/// by hand keeps them. Scripts, system actions and (on the AI screen) deck actions bind at once on a click;
/// the application, web page and file editors bind through their connect button.
class LinksScreenModel : public KeySelectionModel
{
    Q_OBJECT
    /// "app", "web", "file", "shortcut" or "system".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString appPath READ appPath WRITE setAppPath NOTIFY appPathChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY appPathChanged)
    Q_PROPERTY(QString appIcon READ appIcon NOTIFY appPathChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    /// "예: https://" and the assistant's web host.
    Q_PROPERTY(QString urlPlaceholder READ urlPlaceholder CONSTANT)
    Q_PROPERTY(QString filePath READ filePath NOTIFY filePathChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY filePathChanged)
    Q_PROPERTY(QString fileIcon READ fileIcon NOTIFY filePathChanged)
    Q_PROPERTY(bool canConnectApp READ canConnectApp NOTIFY appPathChanged)
    Q_PROPERTY(bool canConnectWeb READ canConnectWeb NOTIFY urlChanged)
    Q_PROPERTY(bool canConnectFile READ canConnectFile NOTIFY filePathChanged)
    /// "키 N에 연결".
    Q_PROPERTY(QString connectLabel READ connectLabel NOTIFY selectedChanged)
    Q_PROPERTY(ScriptList* scripts READ scripts CONSTANT)
    /// The script bound to the selected key, exactly; empty when it holds no script.
    Q_PROPERTY(QString markedScript READ markedScript NOTIFY marksChanged)
    /// The raw value of the system action bound to the selected key; empty when it holds none.
    Q_PROPERTY(QString markedSystem READ markedSystem NOTIFY marksChanged)
    /// The groups in order, each { heading, actions: [{ rawValue, title, detail, symbol }] }.
    Q_PROPERTY(QVariantList systemGroups READ systemGroups CONSTANT)
    /// The two Focus script names, each { name, found }: found when a script has exactly that name.
    Q_PROPERTY(QVariantList focusScripts READ focusScripts NOTIFY focusScriptsChanged)

public:
    explicit LinksScreenModel(QObject* parent = nullptr);

    static const QStringList& kinds();
    /// The two scripts that switch Focus on and off.
    static const QStringList& focusScriptNames();

    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QString appPath() const { return m_appPath; }
    /// The chosen application (the application chooser's answer); an empty path is a cancel and changes nothing.
    void setAppPath(const QString& path);
    QString appName() const;
    QString appIcon() const;
    QString url() const { return m_url; }
    static QString urlPlaceholder();
    void setUrl(const QString& url);
    QString filePath() const { return m_filePath; }
    QString fileName() const;
    QString fileIcon() const;
    bool canConnectApp() const { return !m_appPath.isEmpty(); }
    bool canConnectWeb() const { return !m_url.trimmed().isEmpty(); }
    bool canConnectFile() const { return !m_filePath.isEmpty(); }
    QString connectLabel() const;
    ScriptList* scripts() { return &m_scripts; }
    QString markedScript() const;
    QString markedSystem() const;
    QVariantList systemGroups() const;
    /// The detail of a system action this desktop cannot do.
    static QString unsupportedDetail();
    QVariantList focusScripts() const;

    Q_INVOKABLE void connectApp();
    /// Binds the address without the white space around it; no scheme is added here.
    Q_INVOKABLE void connectWeb();
    Q_INVOKABLE void connectFile();
    /// Opens the desktop's chooser for a file or for a folder; the answer fills the file field.
    Q_INVOKABLE void chooseFile();
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void bindScript(const QString& name);
    Q_INVOKABLE void bindSystem(const QString& rawValue);
    /// Puts exactly `name` on the clipboard.
    Q_INVOKABLE void copyName(const QString& name);
    Q_INVOKABLE void openScriptsFolder();

Q_SIGNALS:
    void kindChanged();
    void appPathChanged();
    void urlChanged();
    void filePathChanged();
    void marksChanged();
    void focusScriptsChanged();

protected:
    void loadFields() override;
    void onBindingsChanged() override { Q_EMIT marksChanged(); }

private:
    void choose(bool folder);
    void setFilePath(const QString& path);

    QString m_kind = QStringLiteral("app");
    QString m_appPath;
    QString m_url;
    QString m_filePath;
    ScriptList m_scripts;
};
