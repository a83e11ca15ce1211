#pragma once

#include <QColor>
#include <QObject>

#include <optional>

class ColorSchemeMonitor;

/// The five appearance-dependent colours of the main window, plus the text and signal colours the shared
/// components draw with. Dark or light follows the desktop's colour-scheme preference when it states one,
/// else the lightness of the application palette's window colour; every change is announced.
class Palette : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY changed)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor onInk READ onInk NOTIFY changed)
    /// Text and strokes ("primary" style).
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    /// Secondary text.
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor grey READ grey NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    /// The UI font family (Hangul and digits from one face where possible).
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    /// The face for the rounded titles (NanumSquareRound when installed, else the UI font).
    Q_PROPERTY(QString roundedFontFamily READ roundedFontFamily CONSTANT)

public:
    /// The colours of one appearance.
    struct Colors
    {
        QColor sidebar, windowBackground, surface, ink, onInk, primary, secondary, tertiary, grey, green, orange, red;
    };

    /// Colours of a pill button.
    struct PillColors
    {
        QColor text;
        QColor background;
    };

    /// `monitor` may be null (no desktop preference available).
    explicit Palette(ColorSchemeMonitor* monitor, QObject* parent = nullptr);
    ~Palette() override;

    static Colors colorsFor(bool dark);
    /// Dark when the desktop prefers it; without a preference, dark when `windowColor` is dark.
    static bool resolveDark(std::optional<bool> desktopPrefersDark, const QColor& windowColor);
    /// Prominent → onInk on ink (wins over destructive); destructive → red on red at 10 %; else primary on
    /// primary at 7 %.
    static PillColors pillColors(const Colors& colors, bool prominent, bool destructive);

    bool isDark() const { return m_dark; }
    QColor sidebar() const { return m_colors.sidebar; }
    QColor windowBackground() const { return m_colors.windowBackground; }
    QColor surface() const { return m_colors.surface; }
    QColor ink() const { return m_colors.ink; }
    QColor onInk() const { return m_colors.onInk; }
    QColor primary() const { return m_colors.primary; }
    QColor secondary() const { return m_colors.secondary; }
    QColor tertiary() const { return m_colors.tertiary; }
    QColor grey() const { return m_colors.grey; }
    QColor green() const { return m_colors.green; }
    QColor orange() const { return m_colors.orange; }
    QColor red() const { return m_colors.red; }
    QString fontFamily() const;
    QString roundedFontFamily() const;

    /// Forces an appearance (screenshots, tests); empty follows the desktop again.
    void setForcedDark(std::optional<bool> dark);

    /// `color` with its opacity multiplied by `opacity`.
    Q_INVOKABLE QColor fade(const QColor& color, qreal opacity) const;
    Q_INVOKABLE QColor pillText(bool prominent, bool destructive) const;
    Q_INVOKABLE QColor pillBackground(bool prominent, bool destructive) const;

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    ColorSchemeMonitor* m_monitor;
    std::optional<bool> m_forced;
    bool m_dark = false;
    Colors m_colors;
};
