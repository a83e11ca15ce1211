#pragma once

#include "platform/StatusBar.h"

#include <QList>

/// A tray that records the items it made and what each was asked to show.
class FakeStatusBar final : public StatusBar
{
public:
    class Item final : public StatusItem
    {
    public:
        explicit Item(FakeStatusBar& bar) : m_bar(bar) { m_bar.m_items.append(this); }
        ~Item() override { m_bar.m_items.removeOne(this); }
        void setImage(const QImage& image) override { images.append(image); }
        void setToolTip(const QString& text) override { toolTips.append(text); }
        void click() { Q_EMIT clicked(); }
        /// A double click: its first click, then the double-click report.
        void doubleClick()
        {
            Q_EMIT clicked();
            Q_EMIT doubleClicked();
        }
        QRect geometry() const override { return iconGeometry; }

        QList<QImage> images;
        QStringList toolTips;
        QRect iconGeometry;

    private:
        FakeStatusBar& m_bar;
    };

    std::unique_ptr<StatusItem> createItem() override
    {
        ++created;
        return std::make_unique<Item>(*this);
    }
    qreal devicePixelRatio() const override { return ratio; }
    QColor textColor() const override { return text; }

    /// The item in the tray now, or null.
    Item* item() const { return m_items.isEmpty() ? nullptr : m_items.last(); }

    int created = 0;
    qreal ratio = 1;
    QColor text = Qt::black;

private:
    QList<Item*> m_items;
};
