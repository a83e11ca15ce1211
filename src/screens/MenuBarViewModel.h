#pragma once

#include "menubar/MenuBarSettings.h"
#include "menubar/StatusImage.h"
#include "platform/StatusBar.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QVariant>

#include <functional>
#include <optional>

class LoginItem;
class MenuBarUsage;
class UserDefaults;

/// The backend of the "트레이" screen: every tray setting and the application's start-up settings, each stored
/// under its key at once (the tray follows the settings by itself), the live preview of the tray icon in both
/// forms (the square icon with its label, and the wide image) with the form this session's tray uses, launch
/// at login, and the rules that keep the application reachable: the taskbar entry and the tray icon are never
/// both off.
class MenuBarViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showIcon READ showIcon WRITE setShowIcon NOTIFY settingsChanged)
    Q_PROPERTY(bool showDock READ showDock WRITE setShowDock NOTIFY settingsChanged)
    Q_PROPERTY(bool runInBackground READ runInBackground WRITE setRunInBackground NOTIFY settingsChanged)
    Q_PROPERTY(bool openWindowAtLaunch READ openWindowAtLaunch WRITE setOpenWindowAtLaunch NOTIFY settingsChanged)
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY settingsChanged)
    Q_PROPERTY(QString bucket READ bucket WRITE setBucket NOTIFY settingsChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY settingsChanged)
    Q_PROPERTY(QString iconKind READ iconKind WRITE setIconKind NOTIFY settingsChanged)
    Q_PROPERTY(double logoSize READ logoSize WRITE setLogoSize NOTIFY settingsChanged)
    Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY settingsChanged)
    Q_PROPERTY(QString gaugeShape READ gaugeShape WRITE setGaugeShape NOTIFY settingsChanged)
    Q_PROPERTY(QString gaugeTint READ gaugeTint WRITE setGaugeTint NOTIFY settingsChanged)
    Q_PROPERTY(double gaugeWidth READ gaugeWidth WRITE setGaugeWidth NOTIFY settingsChanged)
    Q_PROPERTY(double barThickness READ barThickness WRITE setBarThickness NOTIFY settingsChanged)
    Q_PROPERTY(double ringDiameter READ ringDiameter WRITE setRingDiameter NOTIFY settingsChanged)
    Q_PROPERTY(double ringLine READ ringLine WRITE setRingLine NOTIFY settingsChanged)
    Q_PROPERTY(double textSize READ textSize WRITE setTextSize NOTIFY settingsChanged)
    Q_PROPERTY(QString characterTint READ characterTint WRITE setCharacterTint NOTIFY settingsChanged)
    Q_PROPERTY(double characterPixel READ characterPixel WRITE setCharacterPixel NOTIFY settingsChanged)
    Q_PROPERTY(bool characterReacts READ characterReacts WRITE setCharacterReacts NOTIFY settingsChanged)
    Q_PROPERTY(bool characterAnimates READ characterAnimates WRITE setCharacterAnimates NOTIFY settingsChanged)

    /// Whether Rizovo starts at login, as the login item last reported it (read when the screen appears).
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    /// False where the system offers no login item: the switch is disabled.
    Q_PROPERTY(bool launchAtLoginAvailable READ launchAtLoginAvailable CONSTANT)
    /// The detail of the taskbar switch: on Wayland the desktop lists every open window, so it says so.
    Q_PROPERTY(QString showDockDetail READ showDockDetail NOTIFY showDockDetailChanged)

    /// The choices of each segmented row: lists of { value, title }.
    Q_PROPERTY(QVariantList styleOptions READ styleOptions CONSTANT)
    Q_PROPERTY(QVariantList bucketOptions READ bucketOptions CONSTANT)
    Q_PROPERTY(QVariantList iconKindOptions READ iconKindOptions CONSTANT)
    Q_PROPERTY(QVariantList formatOptions READ formatOptions CONSTANT)
    Q_PROPERTY(QVariantList gaugeShapeOptions READ gaugeShapeOptions CONSTANT)
    Q_PROPERTY(QVariantList gaugeTintOptions READ gaugeTintOptions CONSTANT)
    Q_PROPERTY(QVariantList characterTintOptions READ characterTintOptions CONSTANT)
    /// Each slider by its setting's name: { from, to, step, unit }.
    Q_PROPERTY(QVariantMap sliders READ sliders CONSTANT)

    /// The preview follows the window's appearance: its template parts are drawn in the page's text colour.
    Q_PROPERTY(bool darkAppearance READ darkAppearance WRITE setDarkAppearance NOTIFY previewChanged)
    /// `image://statuspreview/REVISION`: the wide tray image as the current settings draw it; empty while the
    /// icon is off.
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY previewChanged)
    /// The preview's size in points.
    Q_PROPERTY(QSizeF previewSize READ previewSize NOTIFY previewChanged)
    /// `image://statuspreview/square/REVISION`, to which the view adds "/SIZE": the square icon drawn at SIZE
    /// pixels; empty while the icon is off.
    Q_PROPERTY(QString squarePreviewSource READ squarePreviewSource NOTIFY previewChanged)
    /// The label that hosts with labels show beside the square icon ("42%"), empty when there is none.
    Q_PROPERTY(QString previewLabel READ previewLabel NOTIFY previewChanged)
    /// Whether this session's tray gives square slots (a StatusNotifierItem host) rather than wide ones.
    Q_PROPERTY(bool squareTray READ squareTray NOTIFY trayChanged)
    /// Names the form this session's tray uses: "이 데스크톱의 트레이: 정사각형 아이콘" or "… 넓은 아이콘".
    Q_PROPERTY(QString trayFormCaption READ trayFormCaption NOTIFY trayChanged)
    /// The value the preview shows: the chosen limit, or 42 without data; undefined for the style `iconOnly`.
    Q_PROPERTY(QVariant previewValue READ previewValue NOTIFY previewChanged)
    /// The percentage title drawn beside the image (a blank and "42%"), empty when the settings show none.
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY previewChanged)
    /// The preview shows the sample value: the icon is on, the settings show usage and no value was read.
    Q_PROPERTY(bool showsSampleNote READ showsSampleNote NOTIFY previewChanged)
    /// What the preview shows, in words, for assistive technology.
    Q_PROPERTY(QString previewDescription READ previewDescription NOTIFY previewChanged)

public:
    /// The value the preview shows when no limit was read yet.
    static constexpr double sampleValue = 42;
    /// Device pixels per point of the preview image: drawn at twice the size for a 2× screen.
    static constexpr qreal previewPixelRatio = 4;

    /// `loginItem` may be null (no login items on this system). `usageIsFresh` tells whether the usage was
    /// attempted less than a minute ago; opening the screen loads it otherwise.
    MenuBarViewModel(UserDefaults& defaults, MenuBarUsage& usage, LoginItem* loginItem,
                     std::function<bool()> usageIsFresh, QObject* parent = nullptr);
    ~MenuBarViewModel() override;

    bool showIcon() const;
    void setShowIcon(bool on);
    bool showDock() const;
    void setShowDock(bool on);
    bool runInBackground() const;
    void setRunInBackground(bool on);
    bool openWindowAtLaunch() const;
    void setOpenWindowAtLaunch(bool on);

    QString style() const { return rawValue(settings().style); }
    void setStyle(const QString& raw) { setChoice<MenuBarStyle>(MenuBarKeys::style, raw); }
    QString bucket() const { return rawValue(settings().bucket); }
    void setBucket(const QString& raw) { setChoice<MenuBarUsageBucket>(MenuBarKeys::bucket, raw); }
    double spacing() const { return settings().spacing; }
    void setSpacing(double value) { setNumber(MenuBarKeys::spacing, value); }
    QString iconKind() const { return rawValue(settings().iconKind); }
    void setIconKind(const QString& raw) { setChoice<MenuBarIconKind>(MenuBarKeys::iconKind, raw); }
    double logoSize() const { return settings().logoSize; }
    void setLogoSize(double value) { setNumber(MenuBarKeys::logoSize, value); }
    QString format() const { return rawValue(settings().format); }
    void setFormat(const QString& raw) { setChoice<MenuBarUsageFormat>(MenuBarKeys::format, raw); }
    QString gaugeShape() const { return rawValue(settings().gaugeShape); }
    void setGaugeShape(const QString& raw) { setChoice<MenuBarGaugeShape>(MenuBarKeys::gaugeShape, raw); }
    QString gaugeTint() const;
    void setGaugeTint(const QString& raw) { setChoice<MenuBarGaugeTint>(MenuBarKeys::gaugeTint, raw); }
    double gaugeWidth() const { return settings().gaugeWidth; }
    void setGaugeWidth(double value) { setNumber(MenuBarKeys::gaugeWidth, value); }
    double barThickness() const { return settings().barThickness; }
    void setBarThickness(double value) { setNumber(MenuBarKeys::barThickness, value); }
    double ringDiameter() const { return settings().ringDiameter; }
    void setRingDiameter(double value) { setNumber(MenuBarKeys::ringDiameter, value); }
    double ringLine() const { return settings().ringLine; }
    void setRingLine(double value) { setNumber(MenuBarKeys::ringLine, value); }
    double textSize() const { return settings().textSize; }
    void setTextSize(double value) { setNumber(MenuBarKeys::textSize, value); }
    QString characterTint() const { return rawValue(settings().characterTint); }
    void setCharacterTint(const QString& raw) { setChoice<MenuBarCharacterTint>(MenuBarKeys::characterTint, raw); }
    double characterPixel() const { return settings().characterPixel; }
    void setCharacterPixel(double value) { setNumber(MenuBarKeys::characterPixel, value); }
    bool characterReacts() const { return settings().characterReacts; }
    void setCharacterReacts(bool on) { setFlag(MenuBarKeys::characterReacts, on); }
    bool characterAnimates() const { return settings().characterAnimates; }
    void setCharacterAnimates(bool on) { setFlag(MenuBarKeys::characterAnimates, on); }

    bool launchAtLogin() const { return m_launchAtLogin; }
    /// Registers or unregisters the login item; when that fails the switch shows the status read back.
    void setLaunchAtLogin(bool on);
    bool launchAtLoginAvailable() const { return m_loginItem != nullptr; }
    QString showDockDetail() const;
    /// True where the desktop lists our window while it is open whatever its type (Wayland); set at start.
    void setWindowListedWhileOpen(bool listed);

    QVariantList styleOptions() const;
    QVariantList bucketOptions() const;
    QVariantList iconKindOptions() const;
    QVariantList formatOptions() const;
    QVariantList gaugeShapeOptions() const;
    QVariantList gaugeTintOptions() const;
    QVariantList characterTintOptions() const;
    QVariantMap sliders() const;

    bool darkAppearance() const { return m_dark; }
    void setDarkAppearance(bool dark);
    QString previewSource() const;
    QSizeF previewSize() const;
    QString squarePreviewSource() const;
    QString previewLabel() const;
    bool squareTray() const { return m_trayForm == StatusItemForm::square; }
    QString trayFormCaption() const;
    /// The form of this session's tray and whether its panel's colour is known; the previews draw as that tray
    /// does (light ink with a halo or a plate where the colour is not known).
    void setTray(StatusItemForm form, bool panelKnown);
    QVariant previewValue() const;
    QString previewTitle() const;
    bool showsSampleNote() const;
    QString previewDescription() const;
    /// The preview image (null while the icon is off or nothing is drawn), at `previewPixelRatio`.
    QImage previewImage() const;
    /// The square icon at `size` × `size` pixels (null while the icon is off).
    QImage squarePreviewImage(int size) const;

    /// The screen appeared: reads the login item's status, and loads the usage unless it was attempted in the
    /// last minute.
    Q_INVOKABLE void appeared();

Q_SIGNALS:
    void showDockDetailChanged();
    /// A setting of this screen changed (from here or elsewhere).
    void settingsChanged();
    void launchAtLoginChanged();
    void previewChanged();
    /// `squareTray` or `trayFormCaption` changed.
    void trayChanged();
    /// The taskbar entry was switched: the main window should show again, in front.
    void showWindowRequested();

private:
    MenuBarSettings settings() const;
    std::optional<double> previewNumber() const;
    TrayAppearance previewAppearance(qreal devicePixelRatio) const;
    template <typename E> void setChoice(const char* key, const QString& raw);
    void setNumber(const char* key, double value);
    void setFlag(const char* key, bool on);
    void setLaunchAtLoginState(bool on);

    UserDefaults& m_defaults;
    MenuBarUsage& m_usage;
    LoginItem* m_loginItem;
    bool m_windowListedWhileOpen = false;
    std::function<bool()> m_usageIsFresh;
    bool m_launchAtLogin = false;
    bool m_dark = false;
    quint64 m_revision = 0;
    StatusItemForm m_trayForm = StatusItemForm::wide;
    bool m_panelKnown = true;
};
