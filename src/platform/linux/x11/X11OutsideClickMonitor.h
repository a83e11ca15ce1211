#pragma once

#include "platform/OutsideClickMonitor.h"

#include <QByteArray>
#include <QList>

#include <memory>

typedef struct _XDisplay Display;
class QSocketNotifier;

/// Presses outside through XInput 2 raw button events on the root window, on a connection of its own. Raw
/// events carry no position, so the pointer is read for each press. Raw events are selected only while a watch
/// runs, so a press made before a watch started (the click that opened the window) is never delivered.
class X11OutsideClickMonitor final : public OutsideClickMonitor
{
public:
    /// `displayName` empty: $DISPLAY. Connects on the first watch.
    explicit X11OutsideClickMonitor(QByteArray displayName = {});
    ~X11OutsideClickMonitor() override;

    /// Null when the display or its XInput 2 cannot be reached.
    std::unique_ptr<OutsideClickWatch> watch(QWindow* inside, std::function<void()> onOutside) override;

private:
    struct Entry
    {
        quint64 id;
        QPointer<QWindow> inside;
        std::function<void()> onOutside;
    };
    class Watch;

    bool open();
    void unwatch(quint64 id);
    void selectRawPresses(bool on);
    void readEvents();
    void pressed();

    QByteArray m_displayName;
    Display* m_display = nullptr;
    int m_xiOpcode = -1;
    bool m_failed = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QList<Entry> m_entries;
    quint64 m_nextId = 1;
    bool m_selected = false;
};
