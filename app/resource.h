// SPDX-License-Identifier: Apache-2.0
// Numbers of the program's own resources and commands.
#pragma once

inline constexpr int IDD_ABOUTBOX = 100;         // the About box
inline constexpr int IDS_ABOUTBOX = 101;         // "&About Telvorin..."
inline constexpr int IDD_TELVORIN_DIALOG = 102;  // the main form
inline constexpr int IDR_MAINFRAME = 128;        // the application icon

// The About entry of the window menu. Window-menu commands keep their low
// four bits for the window manager, so the entry is recognised by id & 0xFFF0.
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;
// The Session log entry of the window menu.
inline constexpr unsigned IDM_SESSIONLOG = 0x0020;
inline constexpr unsigned kSysCommandMask = 0xFFF0;
// The window menu's Close entry.
inline constexpr unsigned SC_CLOSE = 0xF060;
