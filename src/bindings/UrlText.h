#pragma once

#include <QString>

#include <optional>

class Desktop;

/// The rules for the URLs that actions open: the user's typed addresses, the assistant's deep links and web
/// pages all reach the desktop through `openUrlText`.
namespace UrlText {

/// The URL a typed address opens: trimmed, "https://" in front when it holds no "://"; none when blank.
std::optional<QString> urlForText(const QString& text);
/// Opens the absolute URL written in `text`; false when it is no URL or the desktop did not open it.
bool openUrlText(Desktop& desktop, const QString& text);

} // namespace UrlText
