// Small Windows-flavoured vocabulary used across zentro: integer types,
// message numbers, handles and the synchronous handle I/O calls.
// Handles are POSIX file descriptors; -1 means "no handle".
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HANDLE = std::intptr_t;

constexpr BOOL TRUE_ = 1;
constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Window messages.
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_USER = 0x0400;

// Synchronous I/O on a handle (read(2)/write(2)/close(2) underneath).
// Interrupted calls are retried; SIGPIPE never kills the process (see
// platform::IgnoreSigpipe). Return nonzero on success.
BOOL ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read);
BOOL WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written);
BOOL CloseHandle(HANDLE h);

// Milliseconds from a monotonic clock, wrapping like the original 32-bit tick.
DWORD GetTickCount();
void Sleep(DWORD ms);

namespace platform {
// Writes all size bytes to the handle, going on after partial and
// interrupted writes. A full handle (EAGAIN: non-blocking, or past a send
// time-out) is waited for up to fullWaitMs each time it is full; with 0 it
// fails at once. False on failure, errno saying why (ENOSPC when the handle
// took nothing, ETIMEDOUT when it stayed full).
bool WriteAll(HANDLE h, const void* data, std::size_t size, int fullWaitMs = 0);

// Makes writes to a closed pipe or socket fail with EPIPE instead of ending
// the process. Called once at start by every program and by the test mains.
void IgnoreSigpipe();
}  // namespace platform
