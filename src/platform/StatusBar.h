#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

/// The slot a tray host gives an icon.
enum class StatusItemForm {
    /// As wide as the icon asks (XEmbed trays that honour a requested width): one wide image.
    wide,
    /// A square of the host's size (StatusNotifierItem hosts): square images in several sizes, of which the
    /// host picks one, and a text label that some hosts show beside it.
    square,
};

/// One icon in the desktop's tray (the status item): an image, a tooltip and a context menu of three commands
/// ("Rizovo 열기", "사용량 보기", "종료"); reports clicks and the chosen command. Hosts that never send a click
/// (many StatusNotifierItem hosts show only the menu) still reach every function through the menu.
class StatusItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~StatusItem() override = default;

    /// The slot the item is shown in now; `formChanged` announces a change (another tray host took over).
    virtual StatusItemForm form() const = 0;
    /// The wide form: shows `image` (which carries its device pixel ratio); a null image shows nothing.
    virtual void setImage(const QImage& image) = 0;
    /// The square form: the icon drawn at several square sizes (device pixels, ratio 1), for the host to pick.
    virtual void setSquareIcons(const QList<QImage>& icons) = 0;
    /// The square form: the text some hosts show beside the icon, and the longest text it may take (so the
    /// host keeps its width steady); both empty for no text.
    virtual void setLabel(const QString& label, const QString& guide) = 0;
    /// The tooltip: a title and the lines below it, plain text.
    virtual void setToolTip(const QString& title, const QStringList& lines) = 0;
    /// Where the icon is on the screen (global, logical coordinates); empty when the tray host does not say
    /// (StatusNotifierItem hosts draw the icon themselves).
    virtual QRect geometry() const { return {}; }

Q_SIGNALS:
    /// The user clicked the icon once (primary button) at `pointer` (global, logical coordinates); the first
    /// click of a double click also comes here.
    void clicked(const QPoint& pointer);
    /// The second click of a double click on the icon.
    void doubleClicked();
    /// "Rizovo 열기" in the icon's menu.
    void openRequested();
    /// "사용량 보기" in the icon's menu (or the host's secondary action on the icon).
    void usageRequested();
    /// "종료" in the icon's menu.
    void quitRequested();
    /// The item moved to a slot of another form and shows nothing until it is given content again.
    void formChanged();
};

/// The desktop's tray. Destroying a StatusItem removes it from the tray.
class StatusBar
{
public:
    virtual ~StatusBar() = default;
    /// Adds a new, empty item to the tray.
    virtual std::unique_ptr<StatusItem> createItem() = 0;
    /// The form of the slot that items get now (the tray host this session has).
    virtual StatusItemForm form() const = 0;
    /// Device pixels per point of the screen that shows the tray.
    virtual qreal devicePixelRatio() const = 0;
    /// The colour of text on the panel where the panel's colour is known; template images are drawn in it.
    /// Nothing where it is not known: the icon must then read on light and dark panels alike.
    virtual std::optional<QColor> panelTextColor() const = 0;
};
