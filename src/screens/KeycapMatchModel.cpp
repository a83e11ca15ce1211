/*
 * Drives the keycap matching screen: a listening position waits for the next key press from the
 * link, which assigns that press's raw number to the position, lights it briefly, then either
 * stops or, in the guided pass, moves on to the next position. setBle wires the link's key-event
 * and mapping signals to this model. Every state change goes through setListening or
 * setJustMatched, which emit their own signal plus keycapsChanged so the keycap list is rebuilt.
 * Single-shot timers end each flash through flashEnded.
 */
#include "screens/KeycapMatchModel.h"

#include "keypad/BLEManager.h"

#include <QTimer>

KeycapMatchModel::KeycapMatchModel(QObject* parent) : QObject(parent) {}

void KeycapMatchModel::setBle(BLEManager* ble)
{
    if (m_ble == ble)
        return;
    // Drops the previous link's connections before wiring the new one, so a replaced link no
    // longer drives this model; on the first call both connections are empty and nothing is
    // dropped.
    disconnect(m_keyConnection);
    disconnect(m_mapConnection);
    m_ble = ble;
    if (m_ble) {
        // The press that is current when the screen is built arrives while nothing listens: it is ignored.
        m_keyConnection = connect(m_ble, &BLEManager::lastKeyEventChanged, this, &KeycapMatchModel::onKeyEvent);
        // Status lines read raw numbers from the link, so any mapping change must rebuild the
        // keycap list.
        m_mapConnection = connect(m_ble, &BLEManager::keyMappingChanged, this, &KeycapMatchModel::keycapsChanged);
    }
    Q_EMIT bleChanged();
    // The status lines depend on the link; with no link every idle position reads "미설정".
    Q_EMIT keycapsChanged();
}

void KeycapMatchModel::setFlashDuration(int milliseconds)
{
    if (m_flashDuration == milliseconds)
        return;
    m_flashDuration = milliseconds;
    Q_EMIT flashDurationChanged();
}

QString KeycapMatchModel::heading() const
{
    if (m_listening > 0)
        return QStringLiteral("키패드에서 %1번 자리의 버튼을 눌러주세요").arg(m_listening);
    return QStringLiteral("번호를 고른 뒤, 그 자리의 실제 버튼을 눌러요");
}

QString KeycapMatchModel::detail() const
{
    if (m_guided)
        return QStringLiteral("누를 때마다 다음 번호로 넘어가요. 1번부터 16번까지 차례대로 눌러주세요.");
    if (m_listening == 0)
        return QStringLiteral("아래 번호 중 하나를 클릭하거나, ‘순서대로 매칭 시작’을 눌러 한 번에 맞출 수 있어요.");
    return QStringLiteral("고른 번호에 매칭할 버튼을 키패드에서 한 번 누르면 끝나요.");
}

QString KeycapMatchModel::statusLine(int position) const
{
    if (position == m_listening)
        return QStringLiteral("키를 눌러주세요");
    // Without a link there is no raw number, so the position falls through to "미설정".
    const std::optional<qint64> raw = m_ble ? m_ble->rawNumberForPosition(position) : std::nullopt;
    if (!raw)
        return QStringLiteral("미설정");
    return QStringLiteral("키패드 %1번").arg(*raw);
}

QVariantList KeycapMatchModel::keycaps() const
{
    QVariantList list;
    list.reserve(kPositions);
    // Positions run 1 to 16 because 0 marks "none" for m_listening and m_justMatched, so no entry
    // ever matches the idle value.
    for (int position = 1; position <= kPositions; ++position) {
        list.append(QVariantMap{{QStringLiteral("position"), position},
                                {QStringLiteral("status"), statusLine(position)},
                                {QStringLiteral("listening"), position == m_listening},
                                {QStringLiteral("justMatched"), position == m_justMatched}});
    }
    return list;
}

void KeycapMatchModel::startGuided()
{
    setListening(1, true);
}

void KeycapMatchModel::cancel()
{
    setListening(0, false);
}

void KeycapMatchModel::resetAll()
{
    if (m_ble)
        m_ble->clearKeyMapping();
    setListening(0, false);
}

void KeycapMatchModel::clickKeycap(int position)
{
    // A click toggles: listening at 5, clicking 5 gives 0 and clicking 7 gives 7; guided is false
    // either way, so a click always ends the pass.
    setListening(position == m_listening ? 0 : position, false);
}

void KeycapMatchModel::onKeyEvent()
{
    // Presses while nothing listens are ignored and leave the map untouched.
    if (!m_ble || m_listening == 0)
        return;
    const std::optional<KeyEvent> event = m_ble->lastKeyEvent();
    if (!event)
        return;
    // Copied before setListening below changes m_listening, so the flash and its timer keep the
    // matched position.
    const int position = m_listening;
    m_ble->assign(event->rawNumber, position);

    setJustMatched(position);
    // Each flash has its own timer; an earlier one finds a later flash lit and leaves it.
    QTimer::singleShot(m_flashDuration, this, [this, position] { flashEnded(position); });

    // A guided pass stops after the last position: matching 16 stops, while matching 4 moves the
    // listener to 5.
    if (!m_guided || position >= kPositions)
        setListening(0, false);
    else
        setListening(position + 1, true);
}

void KeycapMatchModel::flashEnded(int position)
{
    if (m_justMatched == position)
        setJustMatched(0);
}

void KeycapMatchModel::setListening(int position, bool guided)
{
    // Skips the signals when nothing changes, so repeated cancels do not rebuild the list.
    if (m_listening == position && m_guided == guided)
        return;
    m_listening = position;
    m_guided = guided;
    Q_EMIT stateChanged();
    Q_EMIT keycapsChanged();
}

void KeycapMatchModel::setJustMatched(int position)
{
    if (m_justMatched == position)
        return;
    m_justMatched = position;
    Q_EMIT justMatchedChanged();
    Q_EMIT keycapsChanged();
}
