#pragma once

#include "platform/Keychain.h"

#include <QProcessEnvironment>

/// Claude Code's login on Linux: the JSON file `$CLAUDE_CONFIG_DIR/.credentials.json` (default
/// `~/.claude/.credentials.json`). One item per file: service "Claude Code-credentials", account the user
/// name, modification date the file's. There is no command-line tool, and reading a file never asks the user.
class ClaudeCredentialsFileKeychain final : public Keychain
{
public:
    static constexpr char serviceName[] = "Claude Code-credentials";

    explicit ClaudeCredentialsFileKeychain(QString credentialsPath, QString userName);

    /// The credentials file that Claude Code uses in `environment`.
    static QString credentialsPath(const QProcessEnvironment& environment);
    /// The login name of the user running this process.
    static QString currentUserName();

    std::optional<QList<KeychainItemAttributes>> listItemAttributes() override;
    std::optional<QByteArray> readWithTool(const QString& service, const std::optional<QString>& account) override;
    KeychainReadResult readWithApi(const QString& service, const std::optional<QString>& account,
                                   bool allowInteraction) override;
    InteractionSwitch interactionSwitch() override { return InteractionSwitch::notNeeded; }

private:
    QString m_path;
    QString m_userName;
};
