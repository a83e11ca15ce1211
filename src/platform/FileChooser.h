#pragma once

#include <QObject>
#include <QString>

#include <functional>

/// The desktop's dialog for choosing a folder, a file or an image. It never blocks: the answer comes later to
/// the caller's function, on the main thread.
class FileChooser : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Folder, File, Image };

    struct Request
    {
        Kind kind = Kind::File;
        /// The sentence that says what to choose (the dialog's title or message).
        QString message;
        /// The text of the confirm button.
        QString acceptLabel;
        /// Where the dialog starts; empty for the desktop's choice.
        QString startFolder;
    };

    /// Receives the chosen absolute path, or an empty string when the user cancelled or the dialog failed.
    using Done = std::function<void(const QString& path)>;

    using QObject::QObject;
    ~FileChooser() override = default;

    /// Shows the chooser for `request`. `done` runs once, unless `context` is destroyed first. While a chooser
    /// is open, a second request brings the open one forward and is dropped: returns false then.
    virtual bool choose(const Request& request, QObject* context, Done done) = 0;
    /// True while a chooser is open.
    virtual bool isOpen() const = 0;
};
