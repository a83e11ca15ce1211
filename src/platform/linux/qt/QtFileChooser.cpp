#include "platform/linux/qt/QtFileChooser.h"

#include <QFileDialog>
#include <QImageReader>

QtFileChooser::~QtFileChooser()
{
    delete m_dialog.data();
}

bool QtFileChooser::choose(const Request& request, QObject* context, Done done)
{
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return false;
    }
    auto* dialog = new QFileDialog(nullptr, request.message, request.startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    switch (request.kind) {
    case Kind::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    case Kind::File:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Kind::Image: {
        dialog->setFileMode(QFileDialog::ExistingFile);
        QStringList types;
        for (const QByteArray& type : QImageReader::supportedMimeTypes())
            types << QString::fromLatin1(type);
        dialog->setMimeTypeFilters(types);
        break;
    }
    }
    QPointer<QObject> guard(context);
    auto answered = std::make_shared<bool>(false);
    auto answer = [guard, done, answered, context](const QString& path) {
        if (*answered || (context && !guard))
            return;
        *answered = true;
        done(path);
    };
    connect(dialog, &QFileDialog::fileSelected, this, answer);
    connect(dialog, &QFileDialog::finished, this, [answer](int) { answer(QString()); });
    m_dialog = dialog;
    dialog->open();
    // Asked for from a key press while another application is in front: the dialog comes to the front too.
    dialog->raise();
    dialog->activateWindow();
    return true;
}
