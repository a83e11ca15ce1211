#pragma once

#include "platform/LoginItem.h"

/// A login item in memory; a test can make registering or unregistering fail.
class FakeLoginItem : public LoginItem
{
public:
    Status status() const override { return m_status; }
    bool registerItem() override
    {
        if (m_fails)
            return false;
        m_status = Status::Enabled;
        return true;
    }
    bool unregisterItem() override
    {
        if (m_fails)
            return false;
        m_status = Status::NotRegistered;
        return true;
    }
    void setStatus(Status status) { m_status = status; }
    void setFails(bool fails) { m_fails = fails; }

private:
    Status m_status = Status::NotRegistered;
    bool m_fails = false;
};
