// Colours as the original platform stores them: a 32-bit COLORREF laid out
// 0x00BBGGRR (red in the low byte), with the usual helpers to build one and to
// take it apart. No Qt here: widgets convert with ui::ToQColor/ui::ToColorRef
// (ui/gradient_progress_ctrl.h).
#pragma once

#include <cstdint>

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>(static_cast<std::uint8_t>(r)) |
         (static_cast<COLORREF>(static_cast<std::uint8_t>(g)) << 8) |
         (static_cast<COLORREF>(static_cast<std::uint8_t>(b)) << 16);
}
constexpr std::uint8_t GetRValue(COLORREF c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GetGValue(COLORREF c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(COLORREF c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
