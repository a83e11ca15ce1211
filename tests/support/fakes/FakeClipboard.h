#pragma once

#include "platform/Clipboard.h"

#include <QList>
#include <QPointer>

/// A clipboard in memory. A read answers at once with the text (`NoText` when it is null), or with `status`
/// when a test sets one; with `holdReads` the reads wait until `answerHeldReads()`.
class FakeClipboard : public Clipboard
{
public:
    void readText(QObject* context, Reply reply) override
    {
        ++m_reads;
        if (holdReads) {
            m_held.append({QPointer<QObject>(context), context != nullptr, std::move(reply)});
            return;
        }
        reply(current());
    }
    void setText(const QString& text) override { m_text = text; }
    /// What the clipboard holds now.
    QString text() const { return m_text; }

    /// Answers the held reads with what the clipboard holds now.
    void answerHeldReads()
    {
        const QList<Held> held = std::exchange(m_held, {});
        for (const Held& read : held) {
            if (!read.hasContext || read.context)
                read.reply(current());
        }
    }
    int reads() const { return m_reads; }

    bool holdReads = false;
    std::optional<ClipboardText::Status> status;

private:
    struct Held
    {
        QPointer<QObject> context;
        bool hasContext;
        Reply reply;
    };
    ClipboardText current() const
    {
        if (status)
            return {*status, *status == ClipboardText::Status::Text ? m_text : QString()};
        return {m_text.isNull() ? ClipboardText::Status::NoText : ClipboardText::Status::Text, m_text};
    }

    QString m_text;
    QList<Held> m_held;
    int m_reads = 0;
};
