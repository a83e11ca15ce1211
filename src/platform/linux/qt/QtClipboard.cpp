#include "platform/linux/qt/QtClipboard.h"

#include "core/LogCategories.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

void QtClipboard::readText(QObject* context, Reply reply)
{
    ClipboardText result{ClipboardText::Status::Unavailable, {}};
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        if (data && data->hasText()) {
            const QByteArray bytes = data->text().toUtf8();
            result = {ClipboardText::Status::Text, ClipboardText::fromUtf8Prefix(bytes, readLimitBytes)};
        } else {
            result = {ClipboardText::Status::NoText, {}};
        }
    } else {
        qCWarning(lcDesktop, "The clipboard cannot be read while another application has the focus on this desktop");
    }
    const bool hasContext = context != nullptr;
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [guard = QPointer(context), hasContext, reply = std::move(reply), result] {
                           if ((!hasContext || guard) && reply)
                               reply(result);
                       });
}

void QtClipboard::setText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}
