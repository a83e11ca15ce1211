/*
 * Reads and changes the screen layout through XRandR, with each public method opening its own
 * Session. A Session connects, attaches the error trap and fetches the current screen resources,
 * and it releases all of them when it goes out of scope. Session::outputs reduces those resources
 * to Output records. onlineDisplays, mainDisplay and isInMirrorSet only read that list.
 * configureMirroring computes new positions and modes, enlarges the screen, moves the CRTCs while
 * holding a server grab, then fits the screen to the new layout, and it reports success through
 * the trap's sync result.
 */
#include "platform/linux/x11/XRandrDisplayConfig.h"

#include "platform/linux/x11/X11ErrorTrap.h"

#include <QHash>
#include <QRect>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace {

// One output that shows a picture: area is its CRTC's position and size on the screen, mode is the
// CRTC's current mode, and modes lists every mode the output supports.
struct Output
{
    RROutput id = 0;
    RRCrtc crtc = 0;
    QRect area;
    RRMode mode = 0;
    Rotation rotation = RR_Rotate_0;
    QList<RRMode> modes;
};

/// One connection and the screen resources, released together.
class Session
{
public:
    // A failure at any step leaves m_resources null, so ok() is false both when the display cannot
    // be opened and when it lacks RandR. The trap is attached as soon as the display exists, which
    // matches the destructor's unwatch.
    explicit Session(const QByteArray& name)
    {
        m_display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
        if (!m_display)
            return;
        X11ErrorTrap::watch(m_display);
        int event = 0, error = 0;
        if (!XRRQueryExtension(m_display, &event, &error))
            return;
        m_root = DefaultRootWindow(m_display);
        // The Current variant reports the server's known state without asking it to probe the
        // outputs again.
        m_resources = XRRGetScreenResourcesCurrent(m_display, m_root);
    }
    // The resources come from the connection, so they are freed before the connection closes.
    ~Session()
    {
        if (m_resources)
            XRRFreeScreenResources(m_resources);
        if (m_display) {
            X11ErrorTrap::unwatch(m_display);
            XCloseDisplay(m_display);
        }
    }
    bool ok() const { return m_resources != nullptr; }
    Display* display() const { return m_display; }
    Window root() const { return m_root; }
    XRRScreenResources* resources() const { return m_resources; }

    // Needs ok(), since it dereferences m_resources. An id that is not in the screen's mode table
    // yields an invalid QSize (-1 by -1), which never equals a real area size.
    QSize modeSize(RRMode mode) const
    {
        for (int i = 0; i < m_resources->nmode; ++i) {
            if (m_resources->modes[i].id == mode)
                return QSize(int(m_resources->modes[i].width), int(m_resources->modes[i].height));
        }
        return {};
    }

    /// Connected outputs that show a picture, in the server's order.
    QList<Output> outputs() const
    {
        QList<Output> result;
        if (!ok())
            return result;
        for (int i = 0; i < m_resources->noutput; ++i) {
            XRROutputInfo* info = XRRGetOutputInfo(m_display, m_resources, m_resources->outputs[i]);
            if (!info)
                continue;
            // Connected outputs without a CRTC are switched off and left out; the output info is
            // freed in either case.
            if (info->connection == RR_Connected && info->crtc) {
                if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_display, m_resources, info->crtc)) {
                    Output output;
                    output.id = m_resources->outputs[i];
                    output.crtc = info->crtc;
                    output.area = QRect(crtc->x, crtc->y, int(crtc->width), int(crtc->height));
                    output.mode = crtc->mode;
                    output.rotation = crtc->rotation;
                    for (int m = 0; m < info->nmode; ++m)
                        output.modes.append(info->modes[m]);
                    result.append(output);
                    XRRFreeCrtcInfo(crtc);
                }
            }
            XRRFreeOutputInfo(info);
        }
        return result;
    }

private:
    Display* m_display = nullptr;
    Window m_root = 0;
    XRRScreenResources* m_resources = nullptr;
};

} // namespace

XRandrDisplayConfig::XRandrDisplayConfig(QByteArray displayName) : m_displayName(std::move(displayName)) {}

// Empty when the session failed, because outputs() checks ok().
QList<DisplayId> XRandrDisplayConfig::onlineDisplays() const
{
    Session session(m_displayName);
    QList<DisplayId> ids;
    for (const Output& output : session.outputs())
        ids.append(DisplayId(output.id));
    return ids;
}

// Returns 0 when no display is online. Otherwise it returns the primary output when that output is
// online; when the primary is None or switched off, the first output in server order is returned.
DisplayId XRandrDisplayConfig::mainDisplay() const
{
    Session session(m_displayName);
    const QList<Output> outputs = session.outputs();
    if (outputs.isEmpty())
        return 0;
    const RROutput primary = XRRGetOutputPrimary(session.display(), session.root());
    for (const Output& output : outputs) {
        if (output.id == primary)
            return DisplayId(output.id);
    }
    return DisplayId(outputs.first().id);
}

// Mirrored means another online output shares this one's CRTC or starts at the same top-left
// corner. For example, two outputs both at (0,0) count as mirrored even if their sizes differ. An
// unknown or offline id gives false.
bool XRandrDisplayConfig::isInMirrorSet(DisplayId display) const
{
    Session session(m_displayName);
    const QList<Output> outputs = session.outputs();
    const auto self =
        std::find_if(outputs.cbegin(), outputs.cend(), [display](const Output& o) { return o.id == display; });
    if (self == outputs.cend())
        return false;
    return std::any_of(outputs.cbegin(), outputs.cend(), [&](const Output& other) {
        return other.id != self->id && (other.crtc == self->crtc || other.area.topLeft() == self->area.topLeft());
    });
}

bool XRandrDisplayConfig::configureMirroring(const QList<DisplayId>& displays, DisplayId target)
{
    Session session(m_displayName);
    if (!session.ok())
        return false;
    const QList<Output> outputs = session.outputs();
    QHash<RROutput, Output> byId;
    for (const Output& output : outputs)
        byId.insert(output.id, output);
    // A zero target ends mirroring around the main display; mainDisplay() opens a second
    // connection of its own.
    const DisplayId mainId = target ? target : mainDisplay();
    if (!byId.contains(mainId))
        return false;
    const Output main = byId.value(mainId);

    // Where each changed display goes, and with which mode.
    QHash<RROutput, std::pair<QPoint, RRMode>> placement;
    // Main area (0,0) 1920x1080 has right() 1919, so the first display goes to x 1920; a second
    // display 1280 wide then goes to x 3200.
    int nextX = main.area.right() + 1;
    for (const DisplayId id : displays) {
        if (!byId.contains(id) || id == mainId)
            continue;
        const Output& output = byId[id];
        if (target) {
            RRMode mode = output.mode;
            // Takes the first supported mode whose size equals the main area; when none matches,
            // the current mode is kept, so that picture may be larger or smaller than the main
            // one.
            for (const RRMode candidate : output.modes) {
                if (session.modeSize(candidate) == main.area.size()) {
                    mode = candidate;
                    break;
                }
            }
            placement.insert(id, {main.area.topLeft(), mode});
        } else {
            placement.insert(id, {QPoint(nextX, main.area.top()), output.mode});
            nextX += output.area.width();
        }
    }
    // False when no listed display other than the main one is online.
    if (placement.isEmpty())
        return false;

    // The screen must hold every picture while and after the displays move.
    QRect bounds;
    // Union of every output's area after the move. For example, main (0,0) 1920x1080 plus a
    // 1280x1024 display placed at (1920,0) gives bounds of 3200x1080.
    for (const Output& output : outputs) {
        QRect area = output.area;
        if (placement.contains(output.id)) {
            const auto& [position, mode] = placement.value(output.id);
            area = QRect(position, session.modeSize(mode));
        }
        bounds = bounds.united(area);
    }
    Display* display = session.display();
    const int screen = DefaultScreen(display);
    // The physical size is scaled with the current millimetres per pixel, so the reported density
    // stays the same; max(1, …) avoids dividing by zero.
    const double mmPerPixel = double(DisplayWidthMM(display, screen)) / std::max(1, DisplayWidth(display, screen));
    const int currentWidth = DisplayWidth(display, screen);
    const int currentHeight = DisplayHeight(display, screen);

    // The grab keeps other clients from acting on the in-between layouts.
    XGrabServer(display);
    // The screen first grows to cover both the old and the new layout, because a CRTC cannot be
    // placed outside the screen.
    const int grownWidth = std::max(currentWidth, bounds.right() + 1);
    const int grownHeight = std::max(currentHeight, bounds.bottom() + 1);
    if (grownWidth != currentWidth || grownHeight != currentHeight)
        XRRSetScreenSize(display, session.root(), grownWidth, grownHeight, int(grownWidth * mmPerPixel),
                         int(grownHeight * mmPerPixel));
    // Each CRTC is given only its own output and keeps its rotation.
    for (auto it = placement.cbegin(); it != placement.cend(); ++it) {
        const Output& output = byId[it.key()];
        RROutput id = output.id;
        XRRSetCrtcConfig(display, session.resources(), output.crtc, CurrentTime, it->first.x(), it->first.y(),
                         it->second, output.rotation, &id, 1);
    }
    // The final size is exactly the bounds, which may be smaller than the grown size once the old
    // positions are gone.
    const int finalWidth = bounds.right() + 1;
    const int finalHeight = bounds.bottom() + 1;
    if (finalWidth != grownWidth || finalHeight != grownHeight)
        XRRSetScreenSize(display, session.root(), finalWidth, finalHeight, int(finalWidth * mmPerPixel),
                         int(finalHeight * mmPerPixel));
    XUngrabServer(display);
    // Succeeds only when the trap reports no error for the requests above.
    return X11ErrorTrap::sync(display) == 0;
}
