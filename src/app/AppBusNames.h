#pragma once

/// The names under which the running app is reached on the session bus (AppBus) and by `rizovo press` and
/// `rizovo usage` (AppBusClient). The interface's description is installed as
/// share/dbus-1/interfaces/com.rizovo.Rizovo1.xml.
namespace AppBusNames {

inline constexpr char service[] = "com.rizovo.Rizovo";
inline constexpr char path[] = "/com/rizovo/Rizovo";
inline constexpr char interface[] = "com.rizovo.Rizovo1";
/// `PressKey` with a position outside 1–16.
inline constexpr char invalidPositionError[] = "com.rizovo.Rizovo1.Error.InvalidPosition";

} // namespace AppBusNames
