#pragma once

// A key as the editor knows it, whatever the window system or the host called it: each adapter
// and each platform's window translates its own codes into these.
enum class EditorKey { Character, Backspace, Enter, Escape, Other };
