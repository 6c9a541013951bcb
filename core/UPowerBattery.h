#pragma once
// The battery charge as UPower (org.freedesktop.UPower on the system bus) reports it for the
// whole machine (its display device). GUI thread; each call waits at most `timeoutMs` per read.
#include <optional>

// -1 on mains power or without a battery, else the charge in percent (0..100); nullopt when no
// UPower answers (no system bus, no daemon), so the caller may ask the kernel instead. `late`,
// when given, is set when UPower is there but a read got no answer in time (a busy daemon or
// machine): the result is then nullopt and says nothing of the battery.
std::optional<int> UPowerBatteryPercent(int timeoutMs = 300, bool *late = nullptr);
