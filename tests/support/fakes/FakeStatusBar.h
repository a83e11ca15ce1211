#pragma once

#include "platform/StatusBar.h"

#include <QList>

#include <functional>

/// A tray that records the items it made and what each was asked to show.
class FakeStatusBar final : public StatusBar
{
public:
    class Item final : public StatusItem
    {
    public:
        explicit Item(FakeStatusBar& bar) : itemForm(bar.itemForm), m_bar(bar) { m_bar.m_items.append(this); }
        ~Item() override { m_bar.m_items.removeOne(this); }
        StatusItemForm form() const override { return itemForm; }
        void setImage(const QImage& image) override
        {
            images.append(image);
            if (onImage)
                onImage();
        }
        void setSquareIcons(const QList<QImage>& icons) override { squareIcons.append(icons); }
        void setLabel(const QString& label, const QString& guide) override { labels.append({label, guide}); }
        /// Recorded as one text, the title and the lines each on a line of its own.
        void setToolTip(const QString& title, const QStringList& lines) override
        {
            toolTips.append((QStringList{title} + lines).join(QLatin1Char('\n')));
        }
        void click(const QPoint& pointer = QPoint(5, 5)) { Q_EMIT clicked(pointer); }
        /// A double click: its first click, then the double-click report.
        void doubleClick()
        {
            Q_EMIT clicked(QPoint(5, 5));
            Q_EMIT doubleClicked();
        }
        QRect geometry() const override { return iconGeometry; }
        /// Another kind of host takes the item over.
        void moveTo(StatusItemForm form)
        {
            itemForm = form;
            Q_EMIT formChanged();
        }

        QList<QImage> images;
        /// Called after each image is recorded.
        std::function<void()> onImage;
        QList<QList<QImage>> squareIcons;
        QList<QPair<QString, QString>> labels;
        QStringList toolTips;
        QRect iconGeometry;
        StatusItemForm itemForm;

    private:
        FakeStatusBar& m_bar;
    };

    std::unique_ptr<StatusItem> createItem() override
    {
        ++created;
        return std::make_unique<Item>(*this);
    }
    StatusItemForm form() const override { return itemForm; }
    qreal devicePixelRatio() const override { return ratio; }
    std::optional<QColor> panelTextColor() const override { return text; }

    /// The item in the tray now, or null.
    Item* item() const { return m_items.isEmpty() ? nullptr : m_items.last(); }

    int created = 0;
    qreal ratio = 1;
    /// The panel's text colour; nothing for a panel of unknown colour.
    std::optional<QColor> text = QColor(Qt::black);
    /// The form of new items.
    StatusItemForm itemForm = StatusItemForm::wide;

private:
    QList<Item*> m_items;
};
