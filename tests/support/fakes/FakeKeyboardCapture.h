#pragma once

#include "platform/KeyboardCapture.h"

#include <QHash>
#include <QKeyEvent>

/// A keyboard grab that a test drives: `grab` succeeds when told to (`setGrabs`), `press` delivers a key as
/// the grab would, and the window's key events translate through a table the test fills (`setTranslation`;
/// other keys are unknown). Counts grabs and releases.
class FakeKeyboardCapture : public KeyboardCapture
{
    Q_OBJECT

public:
    using KeyboardCapture::KeyboardCapture;

    bool grab(QWindow*) override
    {
        ++m_grabCount;
        m_grabbed = m_grabs;
        return m_grabbed;
    }
    void release() override { m_grabbed = false; }
    bool isGrabbed() const override { return m_grabbed; }
    CapturedKey translate(const QKeyEvent& event) override
    {
        CapturedKey key = m_translations.value(event.key());
        key.modifiers = m_modifiersOfEvents;
        return key;
    }

    void setGrabs(bool grabs) { m_grabs = grabs; }
    void setTranslation(int qtKey, const CapturedKey& key) { m_translations.insert(qtKey, key); }
    /// The modifiers that window key events carry.
    void setModifiersOfEvents(quint64 modifiers) { m_modifiersOfEvents = modifiers; }
    /// A key arriving through the grab (only while grabbed, as the real one).
    void press(const CapturedKey& key)
    {
        if (m_grabbed)
            Q_EMIT keyPressed(key);
    }
    void clickOutside()
    {
        if (m_grabbed)
            Q_EMIT clickedOutside();
    }
    int grabCount() const { return m_grabCount; }

private:
    bool m_grabs = true;
    bool m_grabbed = false;
    int m_grabCount = 0;
    quint64 m_modifiersOfEvents = 0;
    QHash<int, CapturedKey> m_translations;
};
