#pragma once

/// Starting Rizovo when the user logs in.
class LoginItem
{
public:
    enum class Status {
        /// Rizovo starts at login.
        Enabled,
        /// It does not (never registered, removed, or disabled by the user).
        NotRegistered,
    };

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    /// Makes Rizovo start at login; false when that failed.
    virtual bool registerItem() = 0;
    /// Stops Rizovo from starting at login; false when that failed.
    virtual bool unregisterItem() = 0;
};
