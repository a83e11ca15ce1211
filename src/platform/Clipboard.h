#pragma once

#include <QObject>
#include <QString>

#include <functional>

/// What one read of the clipboard found.
struct ClipboardText
{
    enum class Status {
        Text,        ///< `text` holds what the clipboard held (possibly empty)
        NoText,      ///< the clipboard is empty or holds no text
        TimedOut,    ///< the clipboard's owner did not hand it over in time
        Unavailable, ///< this session gives us no way to read it now (for example without the focus on Wayland)
    };

    Status status = Status::NoText;
    QString text;

    /// At most `limit` bytes of UTF-8 as text, cut at the last whole character (a character the limit cut in
    /// two is left out, not replaced).
    static QString fromUtf8Prefix(const QByteArray& bytes, qsizetype limit);
};

/// The desktop's clipboard, text only.
class Clipboard
{
public:
    using Reply = std::function<void(const ClipboardText& read)>;

    /// How long the clipboard's owner has to hand the text over.
    static constexpr int readTimeoutMsecs = 1000;
    /// How much of the text is read at most (UTF-8 bytes).
    static constexpr qsizetype readLimitBytes = 1024 * 1024;

    virtual ~Clipboard() = default;
    /// Reads the clipboard's text without blocking the caller: `reply` runs once, on the calling thread, within
    /// `readTimeoutMsecs`, unless `context` is gone by then.
    virtual void readText(QObject* context, Reply reply) = 0;
    /// Puts exactly `text` on the clipboard.
    virtual void setText(const QString& text) = 0;
};
