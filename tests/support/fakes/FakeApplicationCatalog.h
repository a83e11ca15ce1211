#pragma once

#include "platform/ApplicationCatalog.h"

/// Lists `installed` as it is (the test gives them in the order the real catalogue would sort them); every
/// icon is null.
class FakeApplicationCatalog : public ApplicationCatalog
{
public:
    QList<InstalledApplication> applications() const override { return installed; }
    QIcon icon(const QString&) const override { return {}; }

    QList<InstalledApplication> installed;
};
