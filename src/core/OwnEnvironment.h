#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

/// The environment variables this process sets for itself (for example Qt's headless platform when there is no
/// display), recorded so that the programs it starts get the user's environment instead: each such variable is
/// removed from a child's environment, or given back the value the user had before we changed it. Variables
/// the user set are never touched. Safe to use from any thread.
namespace OwnEnvironment {

/// Sets `name` to `value` in this process and records the value it had before (or that it had none).
void set(const char* name, const QByteArray& value);

/// This process's environment as it is now, with every variable set through `set` as the user had it.
QProcessEnvironment forChildren();

/// The names set through `set`, in the order they were first set.
QList<QByteArray> names();

} // namespace OwnEnvironment
