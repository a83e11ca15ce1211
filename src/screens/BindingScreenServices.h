#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>

class ApplicationCatalog;
class Clipboard;
class Desktop;
class FileChooser;
class KeyBindingStore;
class ScriptsFolder;

/// What the links and AI screens work with: the binding store and the platform services their editors use
/// (scripts, applications, files, the clipboard). Lives as long as the application; the screens' models, which
/// come and go with their views, reach everything through it. It also runs their slow reads (listing scripts
/// and applications) on its own threads, which it waits for when it goes, so no read outlives the services it
/// reads.
class BindingScreenServices : public QObject
{
    Q_OBJECT

public:
    BindingScreenServices(KeyBindingStore& store, ScriptsFolder& scripts, Desktop& desktop, FileChooser& fileChooser,
                          Clipboard& clipboard, ApplicationCatalog& applications, QObject* parent = nullptr);
    ~BindingScreenServices() override;

    KeyBindingStore& store() const { return m_store; }
    ScriptsFolder& scripts() const { return m_scripts; }
    Desktop& desktop() const { return m_desktop; }
    FileChooser& fileChooser() const { return m_fileChooser; }
    Clipboard& clipboard() const { return m_clipboard; }
    ApplicationCatalog& applications() const { return m_applications; }

    /// Runs `work` on a background thread and hands its result to `done` on the main thread, unless `receiver`
    /// is gone by then.
    template <typename T> void runInBackground(QObject* receiver, std::function<T()> work, std::function<void(T)> done)
    {
        QPointer<QObject> guard(receiver);
        m_pool.start([this, guard, work = std::move(work), done = std::move(done)] {
            T result = work();
            QMetaObject::invokeMethod(
                this,
                [guard, done, result = std::move(result)] {
                    if (guard)
                        done(result);
                },
                Qt::QueuedConnection);
        });
    }

    /// Whether this desktop can do a system action (the links screen marks the ones it cannot); all can
    /// until set.
    void setSystemActionSupport(std::function<bool(const QString& rawValue)> supports)
    {
        m_systemActionSupport = std::move(supports);
    }
    bool supportsSystemAction(const QString& rawValue) const
    {
        return !m_systemActionSupport || m_systemActionSupport(rawValue);
    }

    /// Shows the scripts folder in the file manager, creating it first when it does not exist yet.
    bool openScriptsFolder();

    /// The image URLs of the icon provider "desktopicon": an application's icon as its entry names it, and the
    /// desktop's icon for a file, a folder or an installed application.
    static QString applicationIconUrl(const QString& icon);
    static QString fileIconUrl(const QString& path);

private:
    KeyBindingStore& m_store;
    ScriptsFolder& m_scripts;
    Desktop& m_desktop;
    FileChooser& m_fileChooser;
    Clipboard& m_clipboard;
    ApplicationCatalog& m_applications;
    std::function<bool(const QString&)> m_systemActionSupport;
    QThreadPool m_pool;
};
