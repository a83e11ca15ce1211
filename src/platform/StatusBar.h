#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

/// One icon in the desktop's tray (the status item): an image, a tooltip and a context menu of three commands
/// ("Rizovo 열기", "사용량 보기", "종료"); reports clicks and the chosen command. Hosts that never send a click
/// (many StatusNotifierItem hosts show only the menu) still reach every function through the menu.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~StatusItem() override = default;

    /// Shows `image` (which carries its device pixel ratio); a null image shows nothing.
    virtual void setImage(const QImage& image) = 0;
    /// Sets the tooltip; lines are separated by line feeds.
    virtual void setToolTip(const QString& text) = 0;

Q_SIGNALS:
    /// The user clicked the icon (primary button).
    void clicked();
    /// "Rizovo 열기" in the icon's menu.
    void openRequested();
    /// "사용량 보기" in the icon's menu.
    void usageRequested();
    /// "종료" in the icon's menu.
    void quitRequested();
};

/// The desktop's tray. Destroying a StatusItem removes it from the tray.
class StatusBar
{
public:
    virtual ~StatusBar() = default;
    /// Adds a new, empty item to the tray.
    virtual std::unique_ptr<StatusItem> createItem() = 0;
    /// Device pixels per point of the screen that shows the tray.
    virtual qreal devicePixelRatio() const = 0;
    /// The colour of text on the panel; template images are drawn in it.
    virtual QColor textColor() const = 0;
};
