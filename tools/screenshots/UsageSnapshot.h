#pragma once

#include "usage/UsageBucket.h"
#include "usage/UsageViewModel.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>

/// A fixed usage state with the usage model's properties, so the tool can show the panel in every state
/// without a server.
class UsageSnapshot : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int state MEMBER state CONSTANT)
    Q_PROPERTY(QVariantList buckets MEMBER buckets CONSTANT)
    Q_PROPERTY(QString failedMessage MEMBER failedMessage CONSTANT)
    Q_PROPERTY(int failedReason MEMBER failedReason CONSTANT)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt CONSTANT)
    Q_PROPERTY(QString lastError MEMBER lastError CONSTANT)
    Q_PROPERTY(bool needsKeychainApproval MEMBER needsKeychainApproval CONSTANT)

public:
    int state = int(UsageViewModel::LoadState::loading);
    QVariantList buckets;
    QString failedMessage;
    int failedReason = 0;
    QDateTime updatedAt;
    QString lastError;
    bool needsKeychainApproval = false;
};
