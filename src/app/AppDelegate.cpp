#include "app/AppDelegate.h"

#include "app/CommandLine.h"

#include <QApplication>

int AppDelegate::run(int argc, char** argv, const CommandLine& commandLine)
{
    Q_UNUSED(commandLine);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rizovo"));
    QApplication::setOrganizationName(QStringLiteral("Rizovo"));
    return QApplication::exec();
}
