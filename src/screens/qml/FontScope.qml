import Rizovo
import QtQuick
import QtQuick.Templates as T

// Hands the application font down to every control inside it. A control takes its font from the nearest
// control above it, else from the platform's default face (a Latin face with another Hangul fallback), not
// from the application font that plain Text items use.
T.Control {
    font.family: Palette.fontFamily
    Accessible.ignored: true
}
