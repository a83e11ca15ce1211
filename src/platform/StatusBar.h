#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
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
    /// Where the icon is on the screen (global, logical coordinates); empty when the tray host does not say
    /// (StatusNotifierItem hosts draw the icon themselves).
    virtual QRect geometry() const { return {}; }

Q_SIGNALS:
    /// The user clicked the icon once (primary button); the first click of a double click also comes here.
    void clicked();
    /// The second click of a double click on the icon.
    void doubleClicked();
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
