/*
 * Binds the tray settings screen to the stored settings. Each getter reads its value back from
 * UserDefaults, and each setter writes only when the stored value differs. The UserDefaults change
 * signal, filtered by key prefix, is what emits settingsChanged, so a write from here and a write
 * from elsewhere reach the view the same way. The preview getters draw from the current settings,
 * the chosen bucket's usage, the dark flag and the tray form; m_revision is bumped on each change
 * that alters the drawing and is part of the image URLs. The launch-at-login flag is cached and
 * refreshed from the login item when the screen appears.
 */
#include "screens/MenuBarViewModel.h"

#include "core/SymbolCatalog.h"
#include "core/UserDefaults.h"
#include "menubar/AppKeys.h"
#include "menubar/MenuBarUsage.h"
#include "menubar/SquareStatusIcon.h"
#include "menubar/StatusImage.h"
#include "platform/LoginItem.h"
#include "usage/UsageTexts.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kShowDock = QLatin1String(AppKeys::showDockIcon);
const QString kRunInBackground = QLatin1String(AppKeys::runInBackground);
const QString kOpenWindowAtLaunch = QLatin1String(AppKeys::openWindowAtLaunch);

// One slider's bounds and granularity; setNumber snaps values to these and sliders() hands the
// same table to QML, so the view and the stored value share one set of rules.
struct Slider
{
    const char* key;
    double from;
    double to;
    double step;
    const char* unit;
};

// The sliders of the screen: range, step and unit. The upper ends are the ones the settings are bounded by.
const Slider kSliders[] = {
    {MenuBarKeys::spacing, 0, MenuBarSliderMaximum::spacing, 0.5, "pt"},
    {MenuBarKeys::logoSize, 10, MenuBarSliderMaximum::logoSize, 0.5, "pt"},
    {MenuBarKeys::textSize, 9, MenuBarSliderMaximum::textSize, 0.5, "pt"},
    {MenuBarKeys::ringDiameter, 8, MenuBarSliderMaximum::ringDiameter, 0.5, "pt"},
    {MenuBarKeys::ringLine, 1, MenuBarSliderMaximum::ringLine, 0.25, "pt"},
    {MenuBarKeys::gaugeWidth, 14, MenuBarSliderMaximum::gaugeWidth, 1, "pt"},
    {MenuBarKeys::barThickness, 2, MenuBarSliderMaximum::barThickness, 0.5, "pt"},
    {MenuBarKeys::characterPixel, 0.8, MenuBarSliderMaximum::characterPixel, 0.05, "배"},
};

// Linear search that compares the key's characters with qstrcmp, not pointer identity; it returns
// null for a key without a slider, and setNumber then stores that value unsnapped.
const Slider* sliderFor(const char* key)
{
    for (const Slider& slider : kSliders) {
        if (qstrcmp(slider.key, key) == 0)
            return &slider;
    }
    return nullptr;
}

// The setting's name without the "menuBar." prefix, as QML names the slider.
QString shortName(const char* key)
{
    // Everything after the first dot, so a key with further dots keeps them; a key with no dot
    // gives an empty name.
    return QString::fromLatin1(key).section(QLatin1Char('.'), 1);
}

// Builds the list in the order allCases yields; each entry pairs the stored raw value with its
// display title, so a row can bind value to the setting and show title.
template <typename E> QVariantList optionsOf()
{
    QVariantList list;
    for (const E value : allCases<E>())
        list.append(QVariantMap{{QStringLiteral("value"), rawValue(value)}, {QStringLiteral("title"), title(value)}});
    return list;
}

} // namespace

MenuBarViewModel::MenuBarViewModel(UserDefaults& defaults, MenuBarUsage& usage, LoginItem* loginItem,
                                   std::function<bool()> usageIsFresh, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_usage(usage), m_loginItem(loginItem),
      m_usageIsFresh(std::move(usageIsFresh))
{
    // Only keys under the tray or application prefixes matter. Any such change, including one this
    // object just wrote, emits settingsChanged for every property and bumps the revision, so the
    // preview URLs change too.
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String(MenuBarKeys::prefix)) || key.startsWith(QLatin1String(AppKeys::prefix))) {
            Q_EMIT settingsChanged();
            ++m_revision;
            Q_EMIT previewChanged();
        }
    });
    // New usage data changes only the preview, not any setting, so settingsChanged stays quiet.
    connect(&m_usage, &MenuBarUsage::changed, this, [this] {
        ++m_revision;
        Q_EMIT previewChanged();
    });
}

MenuBarViewModel::~MenuBarViewModel() = default;

MenuBarSettings MenuBarViewModel::settings() const
{
    return MenuBarSettings::read(m_defaults);
}

bool MenuBarViewModel::showIcon() const
{
    return MenuBarSettings::showIcon(m_defaults);
}

bool MenuBarViewModel::showDock() const
{
    return m_defaults.boolValue(kShowDock, true);
}

bool MenuBarViewModel::runInBackground() const
{
    return m_defaults.boolValue(kRunInBackground, true);
}

bool MenuBarViewModel::openWindowAtLaunch() const
{
    return m_defaults.boolValue(kOpenWindowAtLaunch, true);
}

void MenuBarViewModel::setShowIcon(bool on)
{
    // The early return on an unchanged value keeps the hand-off with setShowDock finite: turning
    // the icon off while the entry is off turns the entry on, and that call stops because its own
    // condition needs both to be off.
    if (on == showIcon())
        return;
    m_defaults.setBool(QString::fromLatin1(MenuBarKeys::showIcon), on);
    // Without the icon the taskbar entry is the only way back to the application.
    if (!on && !showDock())
        setShowDock(true);
}

void MenuBarViewModel::setShowDock(bool on)
{
    if (on == showDock())
        return;
    m_defaults.setBool(kShowDock, on);
    // The window changes type with the entry, which takes it down for a moment; bring it back in front.
    Q_EMIT showWindowRequested();
    // Example: the entry is on, the icon is off, and the user turns the entry off. The entry is
    // stored off, the window is asked back, then the icon is switched on here.
    if (!on && !showIcon())
        setShowIcon(true);
}

void MenuBarViewModel::setRunInBackground(bool on)
{
    if (on != runInBackground())
        m_defaults.setBool(kRunInBackground, on);
}

void MenuBarViewModel::setOpenWindowAtLaunch(bool on)
{
    if (on != openWindowAtLaunch())
        m_defaults.setBool(kOpenWindowAtLaunch, on);
}

QString MenuBarViewModel::gaugeTint() const
{
    // Only two tint cases can be reported, chosen from the settings' boolean, so this getter never
    // returns the stored string itself.
    return rawValue(settings().gaugeTintIsUtilization ? MenuBarGaugeTint::utilization : MenuBarGaugeTint::monochrome);
}

template <typename E> void MenuBarViewModel::setChoice(const char* key, const QString& raw)
{
    // Only the cases' raw values are stored; anything else reads as the first case anyway.
    const QString value = rawValue(fromRawValue<E>(raw));
    // Also writes when the key is absent, even if the value equals what the default would read, so
    // an explicit choice gets stored.
    if (m_defaults.stringValue(QString::fromLatin1(key)) != value || !m_defaults.hasObject(QString::fromLatin1(key)))
        m_defaults.setValue(QString::fromLatin1(key), value);
}

// The setters in the header use these.
template void MenuBarViewModel::setChoice<MenuBarStyle>(const char*, const QString&);
template void MenuBarViewModel::setChoice<MenuBarUsageBucket>(const char*, const QString&);
template void MenuBarViewModel::setChoice<MenuBarIconKind>(const char*, const QString&);
template void MenuBarViewModel::setChoice<MenuBarUsageFormat>(const char*, const QString&);
template void MenuBarViewModel::setChoice<MenuBarGaugeShape>(const char*, const QString&);
template void MenuBarViewModel::setChoice<MenuBarGaugeTint>(const char*, const QString&);
template void MenuBarViewModel::setChoice<MenuBarCharacterTint>(const char*, const QString&);

void MenuBarViewModel::setNumber(const char* key, double value)
{
    // NaN or infinity from the view is dropped rather than stored; the snapping below would not
    // remove it.
    if (!std::isfinite(value))
        return;
    if (const Slider* slider = sliderFor(key)) {
        // On the slider's steps and inside its range, so the stored value is the one shown.
        value = slider->from + std::round((value - slider->from) / slider->step) * slider->step;
        value = std::clamp(value, slider->from, slider->to);
        // Rounding to three decimals drops the binary noise of step sums, such as 0.8 + 9 × 0.05
        // landing a hair off 1.25, so the equality check below treats equal values as equal.
        value = std::round(value * 1000) / 1000;
    }
    const QString name = QString::fromLatin1(key);
    // hasObject is checked first because a missing key reads as some default and could match,
    // which would leave nothing stored.
    if (m_defaults.hasObject(name) && m_defaults.doubleValue(name) == value)
        return;
    // A slider reports every step of a drag: the tray follows each, the file gets one merged write.
    m_defaults.setValueSoon(name, value);
}

void MenuBarViewModel::setFlag(const char* key, bool on)
{
    const QString name = QString::fromLatin1(key);
    if (m_defaults.hasObject(name) && m_defaults.boolValue(name) == on)
        return;
    m_defaults.setBool(name, on);
}

void MenuBarViewModel::setLaunchAtLogin(bool on)
{
    // The switch in the view may already show the new position; emitting without a change makes it
    // re-read launchAtLogin, which is unchanged.
    if (!m_loginItem) {
        // Nothing to switch: the switch goes back to what holds.
        Q_EMIT launchAtLoginChanged();
        return;
    }
    const bool done = on ? m_loginItem->registerItem() : m_loginItem->unregisterItem();
    if (!done) {
        // On failure, the cached flag follows the status the item reports now, not the requested
        // value.
        setLaunchAtLoginState(m_loginItem->status() == LoginItem::Status::Enabled);
        // Announce even an unchanged value, so a switch that moved on its own moves back.
        Q_EMIT launchAtLoginChanged();
        return;
    }
    // Success is taken at its word; the status is not read back here.
    setLaunchAtLoginState(on);
}

void MenuBarViewModel::setLaunchAtLoginState(bool on)
{
    // Emits only on a real change; callers that need the switch to snap back emit on their own.
    if (on == m_launchAtLogin)
        return;
    m_launchAtLogin = on;
    Q_EMIT launchAtLoginChanged();
}

void MenuBarViewModel::appeared()
{
    if (m_loginItem)
        setLaunchAtLoginState(m_loginItem->status() == LoginItem::Status::Enabled);
    // An empty freshness callback counts as stale, so the usage then loads every time the screen
    // appears.
    if (!m_usageIsFresh || !m_usageIsFresh())
        m_usage.load(false);
}

QVariantList MenuBarViewModel::styleOptions() const
{
    return optionsOf<MenuBarStyle>();
}

QVariantList MenuBarViewModel::bucketOptions() const
{
    return optionsOf<MenuBarUsageBucket>();
}

QVariantList MenuBarViewModel::iconKindOptions() const
{
    return optionsOf<MenuBarIconKind>();
}

QVariantList MenuBarViewModel::formatOptions() const
{
    return optionsOf<MenuBarUsageFormat>();
}

QVariantList MenuBarViewModel::gaugeShapeOptions() const
{
    return optionsOf<MenuBarGaugeShape>();
}

QVariantList MenuBarViewModel::gaugeTintOptions() const
{
    return optionsOf<MenuBarGaugeTint>();
}

QVariantList MenuBarViewModel::characterTintOptions() const
{
    return optionsOf<MenuBarCharacterTint>();
}

QVariantMap MenuBarViewModel::sliders() const
{
    QVariantMap map;
    // Keyed by shortName, so QML looks a slider up by the setting's name without the prefix.
    for (const Slider& slider : kSliders) {
        map.insert(shortName(slider.key), QVariantMap{{QStringLiteral("from"), slider.from},
                                                      {QStringLiteral("to"), slider.to},
                                                      {QStringLiteral("step"), slider.step},
                                                      {QStringLiteral("unit"), QString::fromUtf8(slider.unit)}});
    }
    return map;
}

void MenuBarViewModel::setDarkAppearance(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    // Bumping the revision changes the preview URLs, so bound images are requested again in the
    // new colours.
    ++m_revision;
    Q_EMIT previewChanged();
}

std::optional<double> MenuBarViewModel::previewNumber() const
{
    const MenuBarSettings current = settings();
    // The iconOnly style shows no number at all, and previewValue turns this into an undefined
    // QVariant.
    if (current.style == MenuBarStyle::iconOnly)
        return std::nullopt;
    // Falls back to sampleValue (42) when the chosen bucket has no utilization yet.
    return m_usage.utilization(current.bucket).value_or(sampleValue);
}

QVariant MenuBarViewModel::previewValue() const
{
    const std::optional<double> value = previewNumber();
    return value ? QVariant(*value) : QVariant();
}

bool MenuBarViewModel::showsSampleNote() const
{
    const MenuBarSettings current = settings();
    // Tests the same missing utilization that makes previewNumber fall back to the sample, limited
    // to a visible icon and settings that show usage.
    return showIcon() && current.showsUsage() && !m_usage.utilization(current.bucket);
}

QString MenuBarViewModel::previewTitle() const
{
    if (!showIcon())
        return {};
    return makeTitle(settings(), previewNumber(), m_dark).text;
}

QString MenuBarViewModel::previewSource() const
{
    if (!showIcon())
        return {};
    // The revision in the URL changes with every preview change, so an Image bound here reloads
    // instead of keeping its cached picture.
    return QStringLiteral("image://statuspreview/%1").arg(m_revision);
}

TrayAppearance MenuBarViewModel::previewAppearance(qreal devicePixelRatio) const
{
    TrayAppearance appearance;
    appearance.devicePixelRatio = devicePixelRatio;
    // Where the tray knows its panel, the page stands in for it: template parts in the page's text colour
    // (Palette.primary), light on the dark appearance and dark on the light one. Where it does not, the preview
    // draws as the tray does, light with a halo or a plate, which reads on the page as well.
    appearance.panelKnown = m_panelKnown;
    // White when the panel colour is unknown; otherwise near-white or near-black, following the
    // dark flag.
    appearance.labelColor = !m_panelKnown ? QColor(Qt::white)
                            : m_dark      ? QColor::fromRgbF(0.95f, 0.95f, 0.95f)
                                          : QColor::fromRgbF(0.11f, 0.11f, 0.11f);
    appearance.symbolImage = [](const QString& name, const QSize& size) {
        // Symbols are drawn by SymbolCatalog in black, at whatever size the drawing code asks for.
        return SymbolCatalog::render(name, Qt::black, size);
    };
    return appearance;
}

QImage MenuBarViewModel::previewImage() const
{
    if (!showIcon())
        return {};
    const std::optional<StatusImage> image =
        makeTrayImage(settings(), previewNumber(), false, previewAppearance(previewPixelRatio));
    return image ? image->image : QImage();
}

QImage MenuBarViewModel::squarePreviewImage(int size) const
{
    // Sizes outside 1 to 256 give a null image. A ratio of 1 makes size a count of device pixels.
    if (!showIcon() || size <= 0 || size > 256)
        return {};
    return makeSquareIcon(settings(), previewNumber(), false, previewAppearance(1), size);
}

QString MenuBarViewModel::squarePreviewSource() const
{
    if (!showIcon())
        return {};
    return QStringLiteral("image://statuspreview/square/%1").arg(m_revision);
}

QString MenuBarViewModel::previewLabel() const
{
    if (!showIcon())
        return {};
    return trayLabel(settings(), previewNumber());
}

void MenuBarViewModel::setTray(StatusItemForm form, bool panelKnown)
{
    // The tray form affects only squareTray and the caption, so the preview revision stays as it
    // is.
    if (form != m_trayForm) {
        m_trayForm = form;
        Q_EMIT trayChanged();
    }
    // Whether the panel is known changes the label colours, so the images need redrawing.
    if (panelKnown != m_panelKnown) {
        m_panelKnown = panelKnown;
        ++m_revision;
        Q_EMIT previewChanged();
    }
}

QString MenuBarViewModel::trayFormCaption() const
{
    return squareTray() ? QStringLiteral("이 데스크톱의 트레이: 정사각형 아이콘")
                        : QStringLiteral("이 데스크톱의 트레이: 넓은 아이콘");
}

QSizeF MenuBarViewModel::previewSize() const
{
    const QImage image = previewImage();
    // Example: a 160 × 88 pixel image at ratio 4 is 40 × 22 points.
    return image.isNull() ? QSizeF() : QSizeF(image.size()) / previewPixelRatio;
}

QString MenuBarViewModel::previewDescription() const
{
    if (!showIcon())
        return QStringLiteral("트레이에 표시 안 함");
    const MenuBarSettings current = settings();
    QString text = title(current.style);
    // The character style names its tint, and the other styles name their icon kind. The
    // percentage is added only when there is a number and the settings show usage.
    if (current.style == MenuBarStyle::character)
        text += QStringLiteral(", ") + title(current.characterTint);
    else
        text += QStringLiteral(", ") + title(current.iconKind);
    if (const std::optional<double> value = previewNumber(); value && current.showsUsage())
        text += QStringLiteral(", ") + UsageTexts::percentText(*value);
    return text;
}

QString MenuBarViewModel::showDockDetail() const
{
    return m_windowListedWhileOpen ? QStringLiteral("Wayland에서는 창이 열려 있는 동안 작업 표시줄에 나와요")
                                   : QStringLiteral("끄면 창이 작업 표시줄과 창 전환 목록에 나오지 않아요");
}

void MenuBarViewModel::setWindowListedWhileOpen(bool listed)
{
    // Emits only showDockDetailChanged, since this flag is not a stored setting.
    if (listed == m_windowListedWhileOpen)
        return;
    m_windowListedWhileOpen = listed;
    Q_EMIT showDockDetailChanged();
}
